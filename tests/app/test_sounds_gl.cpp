// The event sounds a user hears, through a recording sound layer: the view buttons play Select and
// forget the state to return to, a Select while another sound plays is dropped without stopping
// it, a drag plays Moved, a snap InPlace and the glue Done, each of the last two stopping the sound
// that plays first, and pressing the part being placed plays nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/parts.h"
#include "app/state.h"
#include "helper_appcase.h"
#include "helper_appwindow.h"
#include "soundrecorder.h"
#include "testutil.h"
#include "toolkit/panel.h"
#include "toolkit/window.h"

namespace {

using Record = std::vector<std::string>;

}  // namespace

class AppSoundsGl : public AppGlCase {
protected:
    // The fixture kit with the four sound files (each holding its own name), in device mode.
    void startWithSounds() {
        kit();
        ASSERT_EQ(0, mkdir((root + "/audio").c_str(), 0755));
        for (const char* name : {"select", "moved", "done", "inplace"})
            ASSERT_TRUE(testWriteFile(root + "/audio/" + name + ".wav", name));
        ASSERT_TRUE(appWinStart(root, {"-ipad"}));
        appWinSettle();
        soundRecClear();
    }
    // What was recorded since the last call.
    Record taken() {
        Record r = soundRecord;
        soundRecord.clear();
        return r;
    }
};

TEST_F(AppSoundsGl, ViewButtonsPlaySelectAndForgetTheStateToReturnTo) {
    struct Case {
        const char* button;
        const char* before;  // the view button pressed first, so the state held differs
        int32_t state;
    };
    const Case cases[] = {
        {"rotate", "zoom", StateRotate},
        {"pan", "zoom", StatePan},
        {"zoom", "rotate", StateZoom},
    };
    startWithSounds();
    AppState* s = appState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_EQ(1, vantuPressWidget(c.before));
        // The middle button held: Pan, with the state before it to return to.
        appWinSend(VantuEventButton, 500, 400, VantuButtonMiddle);
        ASSERT_EQ(StatePan, s->state);
        ASSERT_NE(StateNone, s->returnState);
        soundRecClear();
        ASSERT_EQ(1, vantuPressWidget(c.button));
        EXPECT_EQ(Record{"play select"}, taken());
        EXPECT_EQ(c.state, s->state);
        EXPECT_EQ(StateNone, s->returnState);
        // So the release keeps the state the button chose.
        appWinSend(VantuEventButton, 500, 400, VantuButtonNone);
        EXPECT_EQ(c.state, s->state);
    }
}

TEST_F(AppSoundsGl, ASelectWhileASoundPlaysIsDroppedWithoutStoppingIt) {
    startWithSounds();
    ASSERT_EQ(1, vantuPressWidget("rotate"));
    ASSERT_EQ(1, vantuPressWidget("pan"));
    EXPECT_EQ((Record{"play select", "drop select"}), taken());
    soundRecEnd();
    ASSERT_EQ(1, vantuPressWidget("zoom"));
    EXPECT_EQ(Record{"play select"}, taken());
}

TEST_F(AppSoundsGl, DragPlaysMovedSnapInPlaceAndGlueDoneStoppingWhatPlays) {
    startWithSounds();
    AppState* s = appState();
    ASSERT_EQ(2, s->difficulty);
    ASSERT_EQ(1, vantuPressWidget("base"));
    appWinSettle();
    ASSERT_EQ(0, s->inPlace[0]);
    ASSERT_EQ(0, s->inPlace[1]);
    ASSERT_EQ(1, vantuPressWidget("stickyred"));
    soundRecClear();

    // Pressing the part being placed again does nothing, not even a sound.
    ASSERT_EQ(1, vantuPressWidget("base"));
    EXPECT_EQ(Record{}, taken());

    // A drag away from the place: Moved.
    appWinDragPart(0, s->offset[0] > 0 ? 20.0f : -20.0f);
    ASSERT_EQ(0, s->inPlace[0]);
    EXPECT_EQ(Record{"play moved"}, taken());
    // A drag into x's place while Moved plays: stopped, then InPlace.
    appWinDragPart(0, -s->offset[0]);
    ASSERT_EQ(1, s->inPlace[0]);
    EXPECT_EQ((Record{"stop", "play inplace"}), taken());
    // A button's Select while InPlace plays is dropped.
    ASSERT_EQ(1, vantuPressWidget("stickygreen"));
    EXPECT_EQ(Record{"drop select"}, taken());

    soundRecEnd();
    appWinDragPart(1, s->offset[1] > 0 ? 20.0f : -20.0f);
    ASSERT_EQ(0, s->inPlace[1]);
    EXPECT_EQ(Record{"play moved"}, taken());
    // The last axis into place while Moved plays: the glue stops it and plays Done.
    appWinDragPart(1, -s->offset[1]);
    ASSERT_EQ(1, partsFind(s, "base")->built);
    EXPECT_EQ((Record{"stop", "play done"}), taken());
    appWinSend(VantuEventButton, 500, 400, VantuButtonNone);
}

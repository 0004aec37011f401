// Actions and play mode.
#include "app/actions.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/bars.h"
#include "app/build.h"
#include "app/parts.h"
#include "app/paths.h"
#include "app/sound.h"
#include "app/state.h"
#include "common/script.h"
#include "scene/select.h"
#include "toolkit/panel.h"
#include "common/strings.h"
#include "toolkit/widgetdraw.h"

namespace {

// ---- Module state ----------------------------------------------------------------------------

ActionsRecord actions = {{}, 0, -1, nullptr, {0, 0, 0, 0}, 0};

// One row per step keyword. The word is matched against word 1 of the line, and the word count
// must match exactly, so a truncated line adds no step instead of reading values that are not
// there.
struct StepKeyword {
    const char* word;
    int32_t kind;
    int words;   // words the line must have
    int reals;   // reals read from word 3 on
};
// In each row words equals reals + 4: three words come before the values and one after them. An
// axis line has 12 words, and words 3 to 10 fill values[0] to values[7]. That is the whole array,
// so a row with more than 8 reals would need a larger ActionStep::values.
const StepKeyword StepKeywords[6] = {
    {"xyz", ActionXyz, 10, 6},   {"txyz", ActionTxyz, 11, 7},      {"axis", ActionAxis, 12, 8},
    {"move", ActionMove, 10, 6}, {"also", ActionAlso, 4, 0}, {"noreverse", ActionNoReverse, 4, 0},
};

void clearPendingDelay() {
    for (float& d : actions.pendingDelay) d = 0.0f;
}

// Takes the layer name from word 2 of the current script line. If either allocation fails, the
// step is dropped and the chain stays as it was.
void appendStep(const StepKeyword& key) {
    // calloc leaves progress, lastTime, delayCounter and next at zero, so the new step is at rest
    // and ends its chain.
    ActionStep* step = static_cast<ActionStep*>(calloc(1, sizeof(ActionStep)));
    if (!step) return;
    step->layer = vantuStrDup(scriptArg(2));
    if (!step->layer) {
        free(step);
        return;
    }
    step->kind = key.kind;
    step->playState = PlayAtStart;
    for (int i = 0; i < key.reals; i++) step->values[i] = scriptArgFloat(3 + i);
    // Of the four numbers on a delay line only the first and third are used, as the forward and
    // backward delays.
    step->forwardDelay = actions.pendingDelay[0];
    step->backwardDelay = actions.pendingDelay[2];
    // The first step of an action becomes the head of its slot and raises count; later ones are
    // linked behind lastStep, which keeps them in script order.
    if (!actions.slots[actions.currentAction]) {
        actions.slots[actions.currentAction] = step;
        actions.count++;
    } else if (actions.lastStep) {
        actions.lastStep->next = step;
    }
    actions.lastStep = step;
}

template <class Visit>
void forEachStep(Visit visit) {
    for (int32_t i = 0; i < actions.count && i < ActionSlots; i++)
        for (ActionStep* step = actions.slots[i]; step; step = step->next) visit(step);
}

// A point id read as a real, truncated toward zero and kept in the 32-bit range.
int32_t pointId(float value) {
    // The negated comparison also catches a value that is not a number, which becomes 0, while
    // anything at or below the lower limit becomes INT32_MIN.
    if (!(value > -2147483648.0f)) return value != value ? 0 : INT32_MIN;
    // As a float this literal rounds up to 2147483648, so every value that gets past the test fits
    // the cast below.
    if (value >= 2147483647.0f) return INT32_MAX;
    return (int32_t)value;
}

// Room for any whole float in "%.0f": a sign, 39 digits and the terminator.
enum { DegreesTextSize = 48 };

// Whole degrees of an amount, as the rotation text.
void wholeDegrees(float value, char* out, size_t size) {
    // Truncation goes toward zero: 22.9 gives "22" and -22.9 gives "-22". Infinities and values
    // that are not numbers are written as "0".
    double t = std::trunc((double)value);
    if (!std::isfinite(t)) t = 0.0;
    snprintf(out, size, "%.0f", t);
}

}  // namespace

void actionsOnLine(void* userData) {
    AppState* s = static_cast<AppState*>(userData);
    // A "set" line returns before the clearing at the end, so it does not use up a pending delay.
    if (!s || scriptArgIs("set", 0)) return;
    int words = scriptArgCount();
    // Opens a new action. The number in word 3 only has to be a positive integer; the slot follows
    // reading order, so an action numbered 7 that is read first goes into slot 0.
    if (words == 4 && scriptArgIs("{", 0) && scriptArgIsInt(3) && scriptArgInt(3) > 0) {
        if (actions.currentAction + 1 >= ActionSlots) {
            actions.full = 1;  // the slots are full: this action and its steps are ignored
        } else {
            actions.currentAction++;
            actions.lastStep = nullptr;
        }
        return;
    }
    if (words == 7 && scriptArgIs("delay", 1)) {
        for (int i = 0; i < 4; i++) actions.pendingDelay[i] = scriptArgFloat(2 + i);
        return;
    }
    for (const StepKeyword& key : StepKeywords) {
        if (!scriptArgIs(key.word, 1) || words != key.words) continue;
        // Before the first action currentAction is -1 and cannot index a slot. Once full is set,
        // the steps of an ignored action would otherwise be added to the chain in the last slot.
        if (actions.currentAction >= 0 && !actions.full) appendStep(key);
        break;
    }
    // Any line that gets this far uses up the pending delay, even one that added no step, so a
    // delay applies only to the step line that follows it.
    clearPendingDelay();
}

void actionsNormaliseDelays() {
    // Turns delays given in the step's own units into progress units, which delayCounter counts
    // in. With amounts 0, -90, 0 and a forward delay of 45, the result is 0.5, or about 333 ms at
    // ActionRate. Steps whose amounts are all zero, such as "also", keep their delays as read.
    // Each call divides again, so call it once after reading.
    forEachStep([](ActionStep* step) {
        float a = std::fabs(step->values[0]);
        if (std::fabs(step->values[1]) > a) a = std::fabs(step->values[1]);
        if (std::fabs(step->values[2]) > a) a = std::fabs(step->values[2]);
        if (a > 0.0f) {
            step->forwardDelay *= 1.0f / a;
            step->backwardDelay *= 1.0f / a;
        }
    });
}

void actionsReset() {
    // Only the step records change; no model is moved here. delayCounter and lastTime can stay
    // stale because actionsToggle sets both before a resting step starts again.
    forEachStep([](ActionStep* step) {
        step->playState = PlayAtStart;
        step->progress = 0.0f;
    });
}

const ActionsRecord* actionsRecord() { return &actions; }

void actionsFreeAll() {
    // Goes through all the slots rather than the first count of them. Each step owns its layer
    // string, and next is read before the step that holds it is freed.
    for (int i = 0; i < ActionSlots; i++) {
        for (ActionStep* step = actions.slots[i]; step;) {
            ActionStep* next = step->next;
            free(step->layer);
            free(step);
            step = next;
        }
        actions.slots[i] = nullptr;
    }
    actions.count = 0;
    actions.currentAction = -1;
    actions.lastStep = nullptr;
    actions.full = 0;
    clearPendingDelay();
}

void actionsShowBar() {
    AppState* s = appState();
    AppLayout l = appLayout(s);
    int x = (int)((float)l.B + l.m + l.m);
    int y = l.rowY;
    // The glue tick belongs to the old bottom panel, which the next call deletes.
    // buildStartPlacing tests this pointer before it shows the tick, so it must not outlive the
    // panel.
    s->barGlueTick = nullptr;
    VantuPanel* panel = barsNewBottomPanel(x, y, l.B, l.B);
    barsAddModeButtons(panel);
    actionsReset();
    VantuWidget* icon = vantuNewButton(panel, "toplevel", x, y, 0, l.B, l.B,
                                       pathKitImage(s->root ? s->root->id : ""), nullptr, actionsOnButton);
    if (s->root) s->root->button = icon;
    vantuSetWidgetAlpha(icon, AppAlphaActive);
    for (int32_t i = 0; i < actions.count && i < ActionSlots; i++) {
        // Each toggle sits one button and one margin to the right of the last. With B = 64 and m =
        // 8 the kit icon is at 80 and the toggles at 152, 224 and so on. Widget names count from
        // 0, as actionsOnButton expects, but image names count from 1.
        x = (int)((float)x + (float)l.B + l.m);
        char name[16], off[32], on[32];
        snprintf(name, sizeof name, "%d", i);
        snprintf(off, sizeof off, "off_action%d", i + 1);
        snprintf(on, sizeof on, "on_action%d", i + 1);
        char offPath[PathSize];
        vantuStrCopyN(pathKitImage(off), offPath, sizeof offPath);
        VantuWidget* w = vantuNewToggleButton(panel, name, x, y, 0, l.B, l.B, offPath, pathKitImage(on),
                                              actionsOnButton, 0);
        vantuSetWidgetAlpha(w, AppAlphaActive);
        vantuScatterWidget(w);
    }
    vantuLayoutPanel(panel);
    s->bottomPanel = panel;
}

void actionsToggle(int32_t slot, float now) {
    if (slot < 0 || slot >= actions.count || slot >= ActionSlots) return;
    // A press during play turns the step round from its present progress, without a jump. Steps in
    // one chain can be in different states, so each one changes on its own.
    for (ActionStep* step = actions.slots[slot]; step; step = step->next) {
        switch (step->playState) {
            case PlayAtStart: step->playState = PlayForward; break;
            case PlayForward: step->playState = PlayBackward; break;
            case PlayAtEnd: step->playState = PlayBackward; break;
            case PlayBackward: step->playState = PlayForward; break;
            // This continue belongs to the for loop: a step in an unknown state also skips the
            // clock and delay updates below.
            default: continue;
        }
        // Starting the clock at the press keeps the idle time before it out of the first delta.
        step->lastTime = now;
        step->delayCounter = 0.0f;
    }
}

void actionsOnButton(const char* name) {
    AppState* s = appState();
    soundPlayEvent(SoundSelect);
    if (name && strcmp(name, "toplevel") == 0) {
        actionsReset();
        barsShowKitIconBar();
        // The pending bar must be set before buildStep queues the root's children;
        // buildStep(nullptr) shows it after the last of them has loaded.
        s->pendingBar = BarPlay;
        buildStep(s->root, 1);
        return;
    }
    // A toggle's name is its slot number in decimal; anything else names no action.
    if (name && name[0]) {
        // An empty name has to be kept out, because strtol would turn it into 0 with nothing left
        // over and slot 0 would be toggled.
        char* end = nullptr;
        long i = strtol(name, &end, 10);
        if (end && *end == '\0' && i >= 0 && i < ActionSlots) actionsToggle((int32_t)i, appTimeMs());
    }
    appRedraw();
}

void actionsAnimate() { actionsAnimateAt(appTimeMs()); }

void actionsAnimateAt(float now) {
    AppState* s = appState();
    SceneContext* scene = s->scene;
    for (int32_t i = 0; i < actions.count && i < ActionSlots; i++) {
        int noReverse = 0;
        // The step processed just before in this pass: its kind, amounts and pivot.
        int havePrevious = 0;
        int32_t prevKind = 0;
        float prevAmount[3] = {0, 0, 0};
        char prevText[3][DegreesTextSize] = {"0", "0", "0"};
        float prevPivot[3] = {0, 0, 0};
        for (ActionStep* step = actions.slots[i]; step; step = step->next) {
            // A marker, not a movement: it affects the steps after it in this chain, and the flag
            // is cleared again for the next slot.
            if (step->kind == ActionNoReverse) {
                noReverse = 1;
                continue;
            }
            float direction;
            if (step->playState == PlayForward) direction = 1.0f;
            else if (step->playState == PlayBackward) direction = -1.0f;
            else continue;
            if (!step->layer) continue;
            int32_t id = sceneFindIdByName(scene, step->layer);
            if (!id) {
                // The unbuilt form of the model; a name too long to join names no model.
                char unbuilt[PathSize];
                const char* parts[2] = {"l_", step->layer};
                if (pathJoin(unbuilt, sizeof unbuilt, nullptr, parts, 2))
                    id = sceneFindIdByName(scene, unbuilt);
            }
            if (!id) continue;
            sceneDeselect(scene);
            sceneSelect(scene, id);
            // Elapsed time becomes progress: 100 ms adds 0.15, so a full run takes about 667 ms
            // plus any delay.
            float delta = (now - step->lastTime) * ActionRate;
            step->lastTime = now;
            if (delta == 0.0f) continue;
            delta *= direction;
            if (step->playState == PlayForward) {
                if (step->delayCounter < step->forwardDelay) step->delayCounter += delta;
                else step->progress += delta;
            } else {
                // delta is negative here, so subtracting it makes the delay counter rise, while
                // adding it makes progress fall.
                if (step->delayCounter < step->backwardDelay) step->delayCounter -= delta;
                else step->progress += delta;
            }
            if (step->progress > 1.0f) {
                // The step returns to rest in this same pass: with progress 0 the amounts below
                // are 0, and the transform still runs with them.
                if (noReverse) {
                    step->progress = 0.0f;
                    step->playState = PlayAtStart;
                } else {
                    step->progress = 1.0f;
                    step->playState = PlayAtEnd;
                }
            }
            if (step->progress < 0.0f) {
                step->progress = 0.0f;
                step->playState = PlayAtStart;
            }

            int32_t kind = step->kind;
            float amount[3];
            char text[3][DegreesTextSize];
            if (kind == ActionAlso) {
                // Repeats the transform of the step before it; with none there is nothing to repeat.
                if (!havePrevious) continue;
                kind = prevKind;
                if (kind == ActionTxyz) sceneSetPivot(scene, prevPivot[0], prevPivot[1], prevPivot[2]);
                for (int k = 0; k < 3; k++) {
                    amount[k] = prevAmount[k];
                    vantuStrCopy(prevText[k], text[k]);
                }
            } else {
                for (int k = 0; k < 3; k++) {
                    // The amount is the total from the rest pose, not the change since the last
                    // pass. At progress 0.25 a rotation of 90 gives 22.5, which is passed on as
                    // "22"; moves use the unrounded value.
                    amount[k] = step->values[k] * step->progress;
                    wholeDegrees(amount[k], text[k], sizeof text[k]);
                }
                if (kind == ActionTxyz) {
                    sceneSetPivotToPoint(scene, pointId(step->values[6]));
                } else if (kind == ActionAxis) {
                    sceneSetPivotToPoint(scene, pointId(step->values[6]));
                    sceneSetAxisToPoint(scene, pointId(step->values[7]));
                }
            }
            if (kind == ActionMove)
                sceneMoveSelected(scene, amount[0], amount[1], amount[2], 0);
            else
                sceneRotateSelected(scene, text[0], text[1], text[2], 0);

            havePrevious = 1;
            // For an "also" step this is the kind it repeated, so several "also" steps in a row
            // all carry on the same transform.
            prevKind = kind;
            for (int k = 0; k < 3; k++) {
                prevAmount[k] = amount[k];
                vantuStrCopy(text[k], prevText[k]);
            }
            sceneGetPivot(prevPivot, scene);
        }
    }
}

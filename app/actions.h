// The kit's actions and play mode: actions.tcl read into up to 12 chains of steps, each step turning
// or moving one model of the scene from its rest pose to an end pose; the play bar with a toggle
// per action; the per-frame animation, driven by the clock.
#pragma once

#include <cstdint>

enum ActionKind : int32_t {
    ActionXyz = 1,        // rotation by x, y, z degrees
    ActionTxyz = 2,       // the same about a pivot point of the model
    ActionAxis = 3,       // about a pivot and an axis through a second point
    ActionAlso = 4,       // the step before it, applied to another model
    ActionNoReverse = 5,  // the steps after it return to rest as soon as they finish
    ActionMove = 6,       // translation by x, y, z
};

enum ActionPlayState : int32_t { PlayAtStart = 1, PlayForward = 2, PlayAtEnd = 3, PlayBackward = 4 };

struct ActionStep {
    int32_t kind;          // ActionKind
    int32_t playState;     // ActionPlayState
    float values[8];       // [0..2] amounts, [6] pivot point id, [7] axis end point id
    float lastTime;        // ms, clock of the last animation pass
    float progress;        // 0 at rest to 1 at the end pose
    float delayCounter;
    float forwardDelay;
    float backwardDelay;
    char* layer;           // name of the model the step moves
    ActionStep* next;
};

// Progress units per millisecond.
constexpr float ActionRate = 0.0015f;

enum { ActionSlots = 12 };  // actions a kit may have; later action lines are ignored

// ScriptLineCallback of actions.tcl; userData is the AppState.
void actionsOnLine(void* userData);
// Scales every step's delays by 1 / its largest amount.
void actionsNormaliseDelays();
// The play bar in a new panel "bottom".
void actionsShowBar();
// Callback of the play bar's kit icon "toplevel" and the action toggles "0", "1", ...
void actionsOnButton(const char* name);
// Changes the state of every step of action slot i as a press of its toggle does, at clock now.
void actionsToggle(int32_t slot, float now);
// One animation pass at the application's clock.
void actionsAnimate();
// One animation pass at clock now (ms).
void actionsAnimateAt(float now);
// Every step at rest (AtStart, progress 0).
void actionsReset();

// ---- Wiring: for the application's reset and for tests -----------------------------------------

struct ActionsRecord {
    ActionStep* slots[ActionSlots];  // the chain of steps of each action read
    int32_t count;                   // slots in use
    // The reader: the slot of the action being read (-1 before the first), the step appended last,
    // the delays of the last delay line (for the next step line only), and whether a 13th action
    // line was met (it and its steps are ignored).
    int32_t currentAction;
    ActionStep* lastStep;
    float pendingDelay[4];
    int full;
};

// The actions read (for tests).
const ActionsRecord* actionsRecord();
// Frees every step and forgets the reader's state.
void actionsFreeAll();

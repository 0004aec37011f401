// The X connection a GL test holds before it opens its window.
#pragma once

// Connects to the display DISPLAY names, trying again about every 10 ms until it answers or
// testWaitMs have passed, and keeps that connection until the process ends; true once connected.
// An X server started without -noreset resets when its last client leaves and drops a client
// that connects meanwhile (its window layer then ends the process with "failed to open display").
// Holding a connection of its own, a test's window connects while the server has a client.
bool testDisplayHold();

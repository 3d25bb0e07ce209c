#pragma once

// The program's start-up: application object, database, long-lived windows, event loop.
int runVarnolt(int argc, char** argv);

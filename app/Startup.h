#pragma once
#include <memory>

class QApplication;
class Tadat;
class Tdolgozom;
class Tfomenu;

// The program's start-up: application object, database, long-lived windows, event loop.
int runVarnolt(int argc, char** argv);

// The application object's own settings, before any window: name, Hungarian locale, Qt's
// Hungarian texts.
void setUpApplication(QApplication& app);

// What a start leaves running: the main window shown, its data module and the busy window.
// Dropping it closes them in the order the end of the program needs.
struct StartedProgram {
    std::unique_ptr<Tfomenu> mainWindow;
    std::unique_ptr<Tadat> dataModule;
    std::unique_ptr<Tdolgozom> busy;
    ~StartedProgram();
};

// Everything the start does before the event loop, up to the main window shown (the
// application object must exist). A failure has been shown to the user; the result is then
// empty and the connection closed.
std::unique_ptr<StartedProgram> startVarnolt();

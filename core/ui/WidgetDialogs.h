#pragma once
#include "core/platform/Dialogs.h"

// The program's real message boxes, installed at start in place of the logging ones.
class WidgetDialogs : public platform::Dialogs {
public:
    void message(const QString& text) override;
    void warning(const QString& text) override;
    void error(const QString& text) override;
    bool question(const QString& text) override;
};

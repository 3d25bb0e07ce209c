#pragma once
#include "core/platform/Dialogs.h"

// Message boxes as the user meets them: each one is a real modal box with its own event
// loop (focus leaves the widget that caused it), closed by "OK" (or the recorded answer)
// as soon as it is shown. The texts are recorded like RecordingDialogs does.
class ModalDialogs : public platform::RecordingDialogs {
public:
    void message(const QString& text) override;
    void warning(const QString& text) override;
    void error(const QString& text) override;
    bool question(const QString& text) override;

private:
    void showBox(const QString& text);
};

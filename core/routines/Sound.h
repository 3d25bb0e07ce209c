#pragma once
#include <QString>

// Plays the sound registered in table `hang` under `code`, when sounds are on.
// (Tfomenu.hang calls this.)
void hang(const QString& code);

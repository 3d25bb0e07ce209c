#pragma once
#include <QString>

// Plays the sound registered in table `hang` under `code`, when sounds are on.
// (Tfomenu.hang calls this.) Silent when the code, the file or the sound card is missing.
void hang(const QString& code);

namespace sound {

// The file registered for a code: the first row whose KOD begins with it, letter case
// ignored; empty when no row matches.
QString fileFor(const QString& code);
// A sound file name as the `hang` table may hold it: relative to the working directory,
// no way out of it, nothing the shell or the player could read as an option.
bool isAcceptableFile(const QString& file);
// Starts "hang.sh" with the file's full path, not waiting for it. False when the file name
// is not acceptable or the script could not be started.
bool play(const QString& file);

} // namespace sound

#include "core/routines/Sound.h"

void hang(const QString& code)
{
    // The sound player comes with the sound settings; until then sounds stay silent.
    Q_UNUSED(code);
}

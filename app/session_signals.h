// The end of a session in the middle of a batch. SIGTERM (a logout, a shutdown), SIGHUP (the terminal or the
// session gone) and SIGINT (Ctrl+C) received while a batch runs act as "Interrompre": phase one stops, phase
// two finishes or gives back what was attempted, and the program then ends with status 0. Outside a batch
// they end the program at once, as they always did.
//
// An exit of the program in the middle of a batch (the X11 platform of Qt ends the program with exit() when
// its display connection breaks) ends the batch the same way before the program goes: files still under their
// temporary names after phase one are given their old names back, and those of phase two their new names;
// the program then ends with status 1, as Qt's exit would.
#pragma once

class QCoreApplication;

namespace kalvisto {

void handleSessionEnd(QCoreApplication& application);

} // namespace kalvisto

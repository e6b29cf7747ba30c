// The signals of a desktop going away end a viewer as closing its window
// does. The handler only writes a byte into a pipe; the window is closed
// from the event loop, which also runs wherever start-up lets events
// through.
#pragma once

#include <QWidget>

namespace form {

// From now on SIGTERM, SIGINT and SIGHUP close `window` (and first any
// message box open over it), which runs its Unload and ends the program.
// A signal the program was started with ignored (nohup) stays ignored.
// Needs the application object; a later call names another window.
void close_on_end_signals(QWidget* window);

// True once such a signal came for the window named last: its close has
// nobody to answer a question. A close that comes while the window is
// already closing (a question open in its close) is not repeated, so that
// close looks here once the question is gone.
bool end_signal_arrived();

}  // namespace form

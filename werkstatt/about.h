// "Über Tormelin-Werkstatt": the version, Tormelin's own licence and what
// the program carries under which licence.
#pragma once

#include <QString>

namespace werkstatt {

// The box's text: the program, its version and its licence, plain text.
QString about_text();

// Tormelin's licence, the MIT licence's whole text.
QString own_licence();

// What the program carries, each part with its licence: the list the
// portable runtime holds (share/licences.txt in the folder that
// TORMELIN_RUNTIME names), or where an installed program's list is.
// Empty when neither is there (a development build).
QString carried_licences();

}  // namespace werkstatt

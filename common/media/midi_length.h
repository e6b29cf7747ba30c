// The playing time of a Standard MIDI File, read from its bytes: up to the
// latest end of track, so a closing rest counts (SDL_mixer's synthesiser
// stops at the last note). Tempo changes from every track apply to the song.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace media {

// Milliseconds, or nothing when the bytes hold no header with a usable
// division or no track. A track that breaks off (truncated, or an event that
// cannot be read) ends at its last readable event.
std::optional<double> midi_length_ms(std::string_view smf);

// The same song from `ms` on, as a Standard MIDI File: what lies before is
// dropped, except what sets the scene (tempo, programs, controllers, system
// exclusive), which takes effect at once; the rest keeps its timing, so the
// new file's time 0 is `ms` into the old one. Nothing when the bytes are no
// readable MIDI file. For players that cannot start inside a song.
std::optional<std::string> midi_from_ms(std::string_view smf, double ms);

}  // namespace media

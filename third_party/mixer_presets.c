/* Inserted into SDL2_mixer's music_fluidsynth.c by mixer_changes.cmake.
 *
 * FluidSynth here loads a preset's samples when a channel selects it (for
 * an SF3, decoding them), and loading the SoundFont selects the piano on
 * every channel and the standard drum kit on channel 10. A tune that uses
 * neither would still wait for both before its first note, and each of its
 * own program changes would load its instrument inside the audio callback,
 * where a change in mid-tune can hold the output back.
 *
 * So the SoundFont is loaded without selecting anything, and before the tune
 * plays every preset that its program changes select is pinned (loaded now,
 * and kept while the tune is open, however often it plays). A channel that
 * sounds a note before its first program change gets its default preset
 * (piano, or the drum kit on channel 10) selected now, as loading would have.
 * Banks follow FluidSynth's default GS bank selection (controller 0; on
 * channel 10 added to the drum bank 128), with its fallbacks where the
 * SoundFont lacks a preset. The file is only read here: what plays is what
 * FluidSynth's player reads from it. Where the player itself runs to the
 * tune's end, FluidSynth's reset then selects the default presets on every
 * channel again, in the audio callback, two seconds after the last sound. */

#define TUNE_CHANNELS 16
#define TUNE_MAX_PINS 128

/* Where an event comes in the order FluidSynth's player sends them: by
 * tick; within a tick (one pass of the player), track by track, each in its
 * own order. */
typedef struct {
    Uint32 tick, track, index;
} TuneWhen;

typedef struct {
    int bank[TUNE_CHANNELS];              /* the bank selected by controller 0 */
    TuneWhen first_note[TUNE_CHANNELS];
    TuneWhen first_program[TUNE_CHANNELS];
    int pins[TUNE_MAX_PINS];              /* bank << 8 | program, already pinned */
    int pin_count;
} TunePresets;

static int tune_before(const TuneWhen *a, const TuneWhen *b)
{
    if (a->tick != b->tick) {
        return a->tick < b->tick;
    }
    if (a->track != b->track) {
        return a->track < b->track;
    }
    return a->index < b->index;
}

static Uint32 tune_read_be(const Uint8 *p, int bytes)
{
    Uint32 v = 0;
    while (bytes-- > 0) {
        v = (v << 8) | *p++;
    }
    return v;
}

/* A variable-length quantity; 0 when it runs past the end. */
static int tune_read_varlen(const Uint8 **p, const Uint8 *end, Uint32 *value)
{
    int i;
    *value = 0;
    for (i = 0; i < 4 && *p < end; i++) {
        const Uint8 byte = *(*p)++;
        *value = (*value << 7) | (byte & 0x7f);
        if (!(byte & 0x80)) {
            return 1;
        }
    }
    return 0;
}

/* Pins the preset that a program change to PROGRAM selects on a channel
 * with BANK, or FluidSynth's substitute for it, in the first SoundFont
 * (the last loaded) that has it. */
static void tune_pin(fluid_synth_t *synth, TunePresets *t, int drum, int bank, int program)
{
    const int tries[3][2] = {
        { bank, program },
        { drum ? 128 : 0, program },
        { drum ? 128 : 0, 0 }
    };
    const int fonts = fluidsynth.fluid_synth_sfcount(synth);
    int i, f, k;

    for (i = 0; i < 3; i++) {
        const int key = tries[i][0] << 8 | tries[i][1];
        for (k = 0; k < t->pin_count; k++) {
            if (t->pins[k] == key) {
                return;
            }
        }
        for (f = 0; f < fonts; f++) {
            fluid_sfont_t *sfont = fluidsynth.fluid_synth_get_sfont(synth, f);
            if (sfont && fluidsynth.fluid_sfont_get_preset(sfont, tries[i][0], tries[i][1]) &&
                fluidsynth.fluid_synth_pin_preset(synth, fluidsynth.fluid_sfont_get_id(sfont),
                                                  tries[i][0], tries[i][1]) == FLUID_OK) {
                if (t->pin_count < TUNE_MAX_PINS) {
                    t->pins[t->pin_count++] = key;
                }
                return;
            }
        }
    }
}

static void tune_presets(fluid_synth_t *synth, const Uint8 *data, size_t size)
{
    TunePresets t;
    const Uint8 *p = data, *end = data + size;
    int ch;

    TuneWhen now;

    SDL_zero(t);
    SDL_zero(now);
    for (ch = 0; ch < TUNE_CHANNELS; ch++) {
        t.first_note[ch].tick = t.first_program[ch].tick = 0xffffffff;
    }
    if (size < 14 || SDL_memcmp(p, "MThd", 4) != 0 || tune_read_be(p + 4, 4) > size - 8) {
        return;
    }
    p += 8 + tune_read_be(p + 4, 4);
    while (p + 8 <= end) {
        const Uint32 length = tune_read_be(p + 4, 4);
        const Uint8 *track, *track_end;
        Uint8 status = 0;
        if (SDL_memcmp(p, "MTrk", 4) != 0 || length > (size_t)(end - p - 8)) {
            break;
        }
        track = p + 8;
        track_end = track + length;
        p = track_end;
        now.tick = 0;
        now.track++;
        while (track < track_end) {
            Uint32 delta, skip;
            if (!tune_read_varlen(&track, track_end, &delta) || track >= track_end) {
                break;
            }
            now.tick += delta;
            now.index++;
            if (*track == 0xff) {  /* meta event: type, length, data */
                if (track_end - track < 2) {
                    break;
                }
                track += 2;
                if (!tune_read_varlen(&track, track_end, &skip) ||
                    skip > (Uint32)(track_end - track)) {
                    break;
                }
                track += skip;
                continue;
            }
            if (*track == 0xf0 || *track == 0xf7) {  /* system exclusive */
                track++;
                if (!tune_read_varlen(&track, track_end, &skip) || skip > (Uint32)(track_end - track)) {
                    break;
                }
                track += skip;
                continue;
            }
            if (*track & 0x80) {
                status = *track++;
            }
            if (status < 0x80 || status >= 0xf0) {
                break;
            }
            ch = status & 0x0f;
            if ((status & 0xe0) == 0xc0) {  /* program change, channel pressure: one byte */
                if (track >= track_end) {
                    break;
                }
                if ((status & 0xf0) == 0xc0) {
                    const int drum = ch == 9;
                    tune_pin(synth, &t, drum, (drum ? 128 : 0) + t.bank[ch], *track & 0x7f);
                    if (tune_before(&now, &t.first_program[ch])) {
                        t.first_program[ch] = now;
                    }
                }
                track++;
                continue;
            }
            if (track_end - track < 2) {
                break;
            }
            if ((status & 0xf0) == 0x90 && track[1] != 0) {
                if (tune_before(&now, &t.first_note[ch])) {
                    t.first_note[ch] = now;
                }
            } else if ((status & 0xf0) == 0xb0 && track[0] == 0) {
                t.bank[ch] = track[1] & 0x7f;
            }
            track += 2;
        }
    }
    for (ch = 0; ch < TUNE_CHANNELS; ch++) {
        if (t.first_note[ch].tick != 0xffffffff && tune_before(&t.first_note[ch], &t.first_program[ch])) {
            tune_pin(synth, &t, ch == 9, ch == 9 ? 128 : 0, 0);
            fluidsynth.fluid_synth_program_change(synth, ch, 0);
        }
    }
}

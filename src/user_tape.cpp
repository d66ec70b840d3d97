#include "user_tape.hpp"

#include "cassette_tape.hpp"
#include "client_section.hpp"
#include "input_file.hpp"
#include "sound_reader.hpp"
#include "stored_program.hpp"
#include "tape_program.hpp"

namespace {

// Far more than a tape of any program BASIC holds (about 13 KB), or a
// recording of one: five minutes at 48 kHz, 16-bit stereo, are 58 MB.
constexpr std::size_t MAX_OLD_TAPE_SIZE = std::size_t{1} << 20;
constexpr std::size_t MAX_OLD_SOUND_SIZE = std::size_t{128} << 20;

// The lines of a program that are the user's, as LIST spells them: after
// the tape's first two, or, on a loader's tape, all of them (the loader's
// lines are the program's as much as the user's).
std::string users_listing(std::string_view program, basic_dialect basic) {
  std::vector<program_line> lines = lines_of_program(program);
  std::size_t first = starts_with_carrier(lines) ? 2 : 0;
  std::string listing;
  for (std::size_t i = first; i < lines.size(); ++i) listing += listed_line(lines[i], basic) + LINE_BREAK;
  return listing;
}

// Whether the tape holds what the old line.bas gives: the same lines, as
// LIST spells them (the crunch that stored them aside).
bool holds_old_line_bas(std::string_view program, std::string_view old_line_bas, basic_dialect basic) {
  const bool carrier = starts_with_carrier(lines_of_program(program));
  std::string_view text = old_line_bas;
  std::optional<std::string> client;
  if (carrier) {
    client = split_at_marker(old_line_bas).client;
    if (!client) return false;
    text = *client;
  }
  return users_listing(program, basic) == users_listing(stored_program(text, basic, TAPE_PROGRAM_START), basic);
}

}  // namespace

std::optional<file_error> read_old_tape(const std::string& path, std::optional<std::string>& tape) {
  return read_earlier_file(path, MAX_OLD_TAPE_SIZE, "see whose tape it is",
                           "it is over 1 MB, longer than any tape: move it away", tape);
}

std::optional<file_error> read_old_sound(const std::string& path, std::optional<std::string>& sound) {
  return read_earlier_file(path, MAX_OLD_SOUND_SIZE, "see whose tape it is",
                           "it is over 128 MB, longer than any tape's sound: move it away", sound);
}

user_tape user_tape_of(message_about file, std::string_view bytes, std::string_view old_line_bas,
                       basic_dialect basic, bool lines_wanted) {
  user_tape tape;
  tape.file = file;
  tape.bytes = bytes;
  const bool sound = file == message_about::line_wav;
  // pokeloader's own sound is known by its chunk, without hearing it.
  const bool sound_marked = sound && sound_mark(tape.bytes);
  if (sound_marked && !lines_wanted) {
    tape.ours = true;
    return tape;
  }
  tape_contents contents =
      contents_of_tape(sound ? blocks_of_sound(tape.bytes) : blocks_of_cas(tape.bytes), basic);
  tape.problem = contents.problem;
  tape.program = contents.program;
  tape.ours = contents.marked || contents.long_leaders || sound_marked ||
              (contents.program && holds_old_line_bas(*contents.program, old_line_bas, basic));
  return tape;
}

std::string kept_tape_name(const user_tape& tape) {
  const char* extension = tape.file == message_about::line_wav ? "wav" : "cas";
  return tape.program ? std::string("line-csave.") + extension : std::string("line.") + extension + ".bak";
}

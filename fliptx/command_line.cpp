/*
 * Turns the program's arguments into one conversion between two files or standard streams, and its
 * outcome into an exit status. run_command_line collects the options and two names in an Arguments
 * record, refuses combinations that do not fit, and only then hands the record to convert, which
 * opens the streams, runs the table or the UTF-8 conversion and reports what happened. Messages go
 * to standard error, since standard output may carry the converted data. Names and arguments pass
 * through shown before they are printed.
 */
#include "fliptx/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "fliptx/convert.h"
#include "fliptx/files.h"
#include "fliptx/options.h"
#include "fliptx/utf8_text.h"
#include "fonts/utf8.h"

namespace {

namespace opt = fliptx_options;

// A file name as it may be shown on a terminal: control characters (C0, DEL, C1) and bytes
// that are no UTF-8 are written as \xHH, so that a name cannot send the terminal a sequence.
std::string shown(const char* name) {
    int saved_errno = errno; // the caller's error is reported beside the name
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(name);
    const auto* end = p + std::strlen(name);
    auto escape = [&out](unsigned char b) {
        // Room for the backslash, the x, two digits and the terminator.
        char hex[5];
        snprintf(hex, sizeof hex, "\\x%02x", b);
        out += hex;
    };
    while (*p) {
        unsigned char b = *p;
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F)
                escape(b);
            else
                out += char(b);
            ++p;
            continue;
        }
        Utf8Unit u = utf8_decode(p, std::size_t(end - p));
        // U+0080 to U+009F are the C1 controls.
        if (u.valid && u.code > 0x9F) {
            out.append(reinterpret_cast<const char*>(p), u.size);
            p += u.size;
        } else {
            // Only one byte is consumed, so decoding starts afresh at the next and a stray byte
            // does not swallow a good character after it. The C1 control U+0085, bytes C2 85,
            // comes out as \xc2\x85: the second byte alone is no valid UTF-8.
            escape(b);
            ++p;
        }
    }
    // Callers pass shown(...) and strerror(errno) to the same fprintf, and C++ does not fix which
    // is evaluated first; restoring errno makes either order give the right message.
    errno = saved_errno;
    return out;
}

// Returns the exit status so that callers can leave with a single return; arg is an empty string
// when there is no word to quote.
int usage_error(const char* what, const char* arg) {
    fprintf(stderr, "fliptx: %s%s\n%s", what, shown(arg).c_str(), fliptx_options::USAGE);
    return EXIT_USAGE;
}

// The directions beyond the two of the translation tables.
constexpr int TO_UTF8 = 2;
// These share Arguments::direction with the Direction values, so all four numbers must stay
// distinct, or choose would miss a conflict and convert would take the wrong branch.
constexpr int FROM_UTF8 = 3;

// The names point into argv rather than holding copies, and stay null until the whole command line
// has been accepted.
struct Arguments {
    int direction = -1; // a Direction, TO_UTF8 or FROM_UTF8, or -1 when none was given
    Utf8Options utf8;
    bool eol_given = false, inverse_given = false, glyphs_given = false;
    TranslationMode mode = TRANSLATION_ALL;
    bool mode_given = false;
    const char* input = nullptr;
    const char* output = nullptr;
};

// Sets an option that one of two may set, once; a second, different choice is an error.
template <typename T> bool choose(T& slot, bool& given, T value) {
    // Repeating a choice is harmless: --crlf twice passes, while --crlf then --all returns false
    // and leaves the first value in the slot.
    if (given && slot != value) return false;
    slot = value;
    given = true;
    return true;
}

// Only the bare dash stands for a standard stream; a file of that name can be given as ./-.
bool is_dash(const char* name) {
    return strcmp(name, "-") == 0;
}

// Needs a direction and both names set. The input is opened first, because the output is checked
// against it before anything is written.
int convert(const Arguments& args) {
    const bool in_std = is_dash(args.input);
    FILE* in = in_std ? stdin : open_input_file(args.input);
    if (in == nullptr) {
        fprintf(stderr, "fliptx: could not open input file %s: %s\n", shown(args.input).c_str(),
                strerror(errno));
        return EXIT_FAILED;
    }
    FILE* out = nullptr;
    if (is_dash(args.output)) {
        // A shell redirection can make standard output the very file being read, and writing would
        // then change the input under the reader.
        if (same_file(in, stdout)) {
            fprintf(stderr, "fliptx: standard output is the input file %s\n",
                    shown(args.input).c_str());
            // Standard input was not opened here, so it is not closed on the ways out either.
            if (!in_std) fclose(in);
            return EXIT_FAILED;
        }
        out = stdout;
    } else {
        OutputStatus status;
        out = open_output_file(args.output, in, &status);
        if (out == nullptr) {
            // errno explains the other failures only; this one is a refusal and has its own text.
            if (status == OutputStatus::IsInput)
                fprintf(stderr, "fliptx: output file %s is the input file\n",
                        shown(args.output).c_str());
            else
                fprintf(stderr, "fliptx: could not open output file %s: %s\n",
                        shown(args.output).c_str(), strerror(errno));
            if (!in_std) fclose(in);
            return EXIT_FAILED;
        }
    }

    // Matters only to the table conversion; the UTF-8 directions also land on ToAtascii here, but
    // their branch does not use it.
    const Direction dir = args.direction == static_cast<int>(Direction::ToAscii)
                              ? Direction::ToAscii
                              : Direction::ToAtascii;
    int status = EXIT_CONVERTED;
    StreamStatus result;
    SkippedText skipped;
    uint64_t normal_inverse = 0;
    if (args.direction == TO_UTF8 || args.direction == FROM_UTF8) {
        Utf8Status u = convert_utf8_stream(args.direction == TO_UTF8 ? Utf8Direction::ToUtf8
                                                                     : Utf8Direction::FromUtf8,
                                           args.utf8, in, out, skipped, normal_inverse);
        // Mapped to the table conversion's status so that one switch below reports both kinds.
        result = u == Utf8Status::Done        ? StreamStatus::Done
                 : u == Utf8Status::ReadError ? StreamStatus::ReadError
                                              : StreamStatus::WriteError;
    } else {
        result = convert_stream(make_conversion(dir, args.mode), in, out);
    }
    // Lost characters make the run fail even when the stream was converted to its end, so that a
    // script can notice.
    if (skipped.count > 0) {
        fprintf(stderr,
                "fliptx: %llu character%s of %s had no ATASCII code and %s left out (the first, "
                "U+%04lX, at line %llu, column %llu)\n",
                static_cast<unsigned long long>(skipped.count), skipped.count == 1 ? "" : "s",
                shown(args.input).c_str(), skipped.count == 1 ? "was" : "were",
                static_cast<unsigned long>(skipped.first),
                static_cast<unsigned long long>(skipped.first_line),
                static_cast<unsigned long long>(skipped.first_column));
        status = EXIT_FAILED;
    }
    // A notice only: the characters were written, so the status stays as it is.
    if (normal_inverse > 0)
        fprintf(stderr,
                "fliptx: %llu inverse character%s of %s %s written in the normal form: Unicode "
                "has no character of %s inverse shape (--inverse=ansi keeps inverse video)\n",
                static_cast<unsigned long long>(normal_inverse), normal_inverse == 1 ? "" : "s",
                shown(args.input).c_str(), normal_inverse == 1 ? "was" : "were",
                normal_inverse == 1 ? "its" : "their");
    switch (result) {
    case StreamStatus::Done:
        break;
    case StreamStatus::ReadError:
        fprintf(stderr, "fliptx: read error on input file %s: %s\n", shown(args.input).c_str(),
                strerror(errno));
        status = EXIT_FAILED;
        break;
    case StreamStatus::WriteError:
        fprintf(stderr, "fliptx: write error on output file %s: %s\n", shown(args.output).c_str(),
                strerror(errno));
        status = EXIT_FAILED;
        break;
    }
    if (!in_std) fclose(in);
    // Closing flushes what stdio still buffers, so a full disk may show up only here. The close
    // comes first in the condition so that it happens whatever the status; after an earlier
    // failure no second message is added.
    if (fclose(out) != 0 && status == EXIT_CONVERTED) {
        fprintf(stderr, "fliptx: write error on output file %s: %s\n", shown(args.output).c_str(),
                strerror(errno));
        status = EXIT_FAILED;
    }
    return status;
}

} // namespace

// Options and names may come in any order, so rules about combinations wait until the loop has
// seen every word. No file is opened before they all pass.
int run_command_line(int argc, char** argv) {
    Arguments args;
    bool direction_given = false;
    bool options_ended = false;
    const char* operands[2] = {nullptr, nullptr};
    int operand_count = 0;

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A lone dash is a file name, not an option. After -- every word is a name, which lets a
        // file called -x be given.
        if (!options_ended && arg[0] == '-' && arg[1] != '\0') {
            const std::string_view name = arg;
            if (name == "--") {
                options_ended = true;
                continue;
            }
            const Option* option = find_option(opt::TABLE, name);
            const char* value = nullptr;
            // An option's value may follow it, or be joined to it: --glyphs=exact.
            const std::size_t equals = name.find('=');
            // The whole word is looked up first and split only if that fails, so a table entry
            // that itself contains an equals sign matches as it stands.
            if (!option && equals != std::string_view::npos) {
                option = find_option(opt::TABLE, name.substr(0, equals));
                // An option that takes no argument is refused when a value is joined to it, and is
                // reported as unknown.
                if (option && option->arg.empty()) option = nullptr;
                value = arg + equals + 1;
            }
            if (!option) return usage_error("unknown option ", arg);
            bool ok = true;
            switch (opt::Id(option->id)) { // every option of the table has its case
            // Help and version return at once, so the words after them are not checked.
            case opt::HELP:
                fputs(opt::USAGE, stdout);
                fputs(opt::ABOUT, stdout);
                fputs(option_rows(opt::TABLE, opt::TABLES, 2, opt::TABLES_COLUMN).c_str(), stdout);
                fputs(opt::ABOUT_UTF8, stdout);
                fputs(option_rows(opt::TABLE, opt::UTF8, 2, opt::UTF8_COLUMN).c_str(), stdout);
                fputs(opt::CLOSING, stdout);
                return EXIT_CONVERTED;
            case opt::VERSION:
                puts("fliptx " GLYPHEX_VERSION);
                return EXIT_CONVERTED;
            case opt::TO_ASCII:
                ok = choose(args.direction, direction_given, static_cast<int>(Direction::ToAscii));
                break;
            case opt::TO_ATASCII:
                ok =
                    choose(args.direction, direction_given, static_cast<int>(Direction::ToAtascii));
                break;
            case opt::TO_UTF8:
                ok = choose(args.direction, direction_given, TO_UTF8);
                break;
            case opt::FROM_UTF8:
                ok = choose(args.direction, direction_given, FROM_UTF8);
                break;
            case opt::EOL:
                // The word itself carries the choice: this spelling stores true, any other that
                // led to this entry stores false.
                ok = choose(args.utf8.crlf, args.eol_given, name == "--eol=crlf");
                break;
            case opt::INVERSE:
                ok = choose(args.utf8.ansi_inverse, args.inverse_given, name == "--inverse=ansi");
                break;
            case opt::GLYPHS:
                // --glyphs exact as the terminal takes it, --glyphs=exact as --eol= is given.
                if (value == nullptr) {
                    if (i + 1 >= argc) return usage_error("--glyphs takes exact or common", "");
                    // Advancing i takes the value out of the loop, which would otherwise count it
                    // as a file name.
                    value = argv[++i];
                }
                if (strcmp(value, "exact") != 0 && strcmp(value, "common") != 0)
                    return usage_error("--glyphs takes exact or common, not ", value);
                ok = choose(args.utf8.common_glyphs, args.glyphs_given,
                            strcmp(value, "common") == 0);
                break;
            case opt::CRLF:
                ok = choose(args.mode, args.mode_given, TRANSLATION_CRLF);
                break;
            case opt::ALL:
                ok = choose(args.mode, args.mode_given, TRANSLATION_ALL);
                break;
            }
            // arg is still the option's own word here, even when its value came from the next one.
            if (!ok) return usage_error("conflicting option ", arg);
            continue;
        }
        if (operand_count == 2) return usage_error("too many file names at ", arg);
        operands[operand_count++] = arg;
    }
    if (!direction_given)
        return usage_error("give the direction: --to-ascii, --to-atascii, --to-utf8 or "
                           "--from-utf8",
                           "");
    const bool utf8 = args.direction == TO_UTF8 || args.direction == FROM_UTF8;
    // The flag is tested rather than the mode, which holds TRANSLATION_ALL even when no option set
    // it.
    if (utf8 && args.mode_given) return usage_error("--crlf and --all do not go with UTF-8", "");
    if (!utf8 && (args.eol_given || args.inverse_given))
        return usage_error("--eol and --inverse go with --to-utf8 and --from-utf8", "");
    if (args.glyphs_given && args.direction != TO_UTF8)
        return usage_error("--glyphs goes with --to-utf8 (--from-utf8 takes both forms)", "");
    // Catches none or one; a third name was already refused in the loop.
    if (operand_count != 2) return usage_error("give an input and an output file", "");
    args.input = operands[0];
    args.output = operands[1];
    return convert(args);
}

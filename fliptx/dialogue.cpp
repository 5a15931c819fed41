#include "fliptx/dialogue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fliptx/convert.h"
#include "fliptx/files.h"
#include "fliptx/stdin_reader.h"

namespace {

// File names are kept in buffers of this size: at most 99 characters.
constexpr size_t NAME_SIZE = 100;

// Asks for a file name. A name longer than the buffer is refused rather than cut, so that no
// other file than the one typed is opened.
bool ask_name(const char* question, char (&name)[NAME_SIZE]) {
    fputs(question, stdout);
    bool too_long = false;
    read_line(name, NAME_SIZE, &too_long);
    if (too_long) {
        printf("file name longer than %zu characters\n", NAME_SIZE - 1);
        return false;
    }
    return true;
}

} // namespace

int run_dialogue() {
    fputs("\n\nFLIPTX   ATASCII/ASCII text conversion utility Version 1.0\n", stdout);
    fputs("\nConvert <1>. ATASCII to ASCII. <2> ASCII to ATASCII.\n", stdout);
    fputs("Select ->", stdout);
    const int direction = read_key();
    fputs(" \n\n", stdout);
    fputs(" translation", stdout);
    fputs(" <1=CR-LF,2=All> ", stdout);
    const int answer = read_key();
    TranslationMode mode = TRANSLATION_ALL;
    if (answer == '2') {
        fputs(" \n Full translation \n\n", stdout);
    } else if (answer == '1') {
        mode = TRANSLATION_CRLF;
        fputs(" \n CR-LF translation \n\n", stdout);
    }
    fputs(" \n\n", stdout);
    if (direction != '1' && direction != '2') {
        fputs("\nIllegal choice\n\n", stdout);
        return 1;
    }

    char in_name[NAME_SIZE];
    char out_name[NAME_SIZE];
    FILE* in = nullptr;
    FILE* out = nullptr;
    bool failed = false;

    if (ask_name("Name of input file? ", in_name)) in = open_input_file(in_name);
    if (in == nullptr) {
        fputs("could not open input file\n", stdout);
        failed = true;
    }
    // With no input there is nothing to convert: the output file is not opened, so an
    // existing file of that name keeps its contents.
    const bool out_named = ask_name("Name of output file? ", out_name);
    if (in == nullptr) {
        if (out_named) fputs("output file left untouched\n", stdout);
    } else {
        OutputStatus status = OutputStatus::Failed;
        if (out_named) out = open_output_file(out_name, in, &status);
        if (status == OutputStatus::IsInput) fputs("output file is the input file\n", stdout);
        if (out == nullptr) {
            fputs("could not open output file\n", stdout);
            failed = true;
        }
    }

    const Direction dir = direction == '1' ? Direction::ToAscii : Direction::ToAtascii;
    fputs(dir == Direction::ToAscii ? "\n\nATASCII to ASCII\n\n" : "\n\nASCII to ATASCII\n\n",
          stdout);
    if (in != nullptr && out != nullptr) {
        switch (convert_stream(make_conversion(dir, mode), in, out)) {
        case StreamStatus::Done:
            break;
        case StreamStatus::ReadError:
            printf("read error on input file: %s\n", strerror(errno));
            failed = true;
            break;
        case StreamStatus::WriteError:
            printf("write error on output file: %s\n", strerror(errno));
            failed = true;
            break;
        }
    }

    fputs("Closing files\n", stdout);
    if (in != nullptr) fclose(in);
    if (out != nullptr && fclose(out) != 0 && !failed) {
        printf("write error on output file: %s\n", strerror(errno));
        failed = true;
    }
    fflush(stdout);
    return failed ? 1 : 0;
}

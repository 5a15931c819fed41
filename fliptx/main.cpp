// FLIPTX: with no argument the dialogue, otherwise the command-line form.
#include "fliptx/command_line.h"
#include "fliptx/dialogue.h"

int main(int argc, char** argv) {
    if (argc <= 1) return run_dialogue();
    return run_command_line(argc, argv);
}

// The dialogue of FLIPTX: the banner, the two questions by single keys, the two file names,
// the conversion and the closing. Returns the program's exit status.
#pragma once

int run_dialogue();

// Where a text stands in a larger input: a statement a shell cut out of a script is parsed and
// run on its own, and its positions and messages still name the script's lines.
#pragma once

namespace engine {

struct SourcePosition {
  int line = 1;    // of the text's first character in the input
  int column = 1;  // of that character in its line
};

}  // namespace engine

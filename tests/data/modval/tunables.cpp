// Tuning values read back by the tweakable-constant tests; the tests name these places by line.
const int kHex = M(0x1F);
const int kNegativeHex = M(-0x10);
const int kLeadingZero = M(012);
const float kFloat = M(2.5f);
const double kHalf = M(.5);
const char* kText = M("say \"hi\"\tnow\\");
int a = M(1), b = M2(-7);  // two marks on one line
// M(99) in a comment is no mark, nor is the text of a string or a character:
const char* kQuoted = "M(98)"; const char kQuote = '"'; /* M(97) spans
   lines */ int c = M(3);
int d = M(kNamed);
const char* kLong = "a string that goes on \
over the next line M(96)"; int e = M(4);

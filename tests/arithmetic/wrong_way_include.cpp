// Compiled by the layering test with the arithmetic library's include
// directories only: its own header is found, and the streams' header, a layer
// above, must not be.
#include "arithmetic/extended.h"
#include "console/text_streams.h"

/* The floor of the whole-process benchmark: the least a program can do and
   still hold the conversation of "5\r\n\r\n". It writes the prompt, reads
   the first line, writes the three result lines it knows beforehand (the
   worked example's, from the table of known runs, by way of the header that
   bench/conversation_texts.cpp makes), reads the second line and exits,
   with nothing but raw read and write on the descriptors; linked the way the program is (statically, and position-
   independent where the toolchain can), so that no loader runs. What the
   program takes beyond this is the price of its runtime, its streams and
   its arithmetic. */
#include <unistd.h>

#include "conversation_texts.h"

static const char kPrompt[] = SPHERE_KNOWN_PROMPT;
static const char kResults[] = SPHERE_KNOWN_LINES;

/* Reads until `total` line ends have been read since the start, or the
   input ends; returns whether they were. One read may take both lines. */
static int seen = 0;

static int ReadLines(int total) {
  char buffer[128];
  while (seen < total) {
    const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) {
      return 0;
    }
    for (ssize_t i = 0; i < count; ++i) {
      seen += buffer[i] == '\n';
    }
  }
  return 1;
}

int main(void) {
  if (write(STDOUT_FILENO, kPrompt, sizeof kPrompt - 1) != (ssize_t)(sizeof kPrompt - 1)) {
    return 1;
  }
  ReadLines(1);
  if (write(STDOUT_FILENO, kResults, sizeof kResults - 1) != (ssize_t)(sizeof kResults - 1)) {
    return 1;
  }
  return ReadLines(2) ? 0 : 1;
}

/* The sphere conversation written the plain way with the C library: the peer
   of the whole-process benchmark. It asks for the radius, reads it with
   scanf, prints radius, volume and surface with printf and waits for one more
   line, like the program; it reports a malformed number and exits with 1.
   The result lines are left to stdio's buffering, which like the program's
   streams writes a line at a time to a terminal and everything at the end to
   a file or a pipe. The prompt and the formats of the result lines (text,
   field width, decimals) are the program's own, by way of the header that
   bench/conversation_texts.cpp makes. */
#include <stdio.h>

#include "conversation_texts.h"

static void SkipLine(void) {
  int c = getchar();
  while (c != EOF && c != '\n') {
    c = getchar();
  }
}

int main(void) {
  const long double fourThirdsPi = 4.18879020478639098497L;
  const long double fourPi = 12.5663706143591729541L;
  double radius = 0.0;
  printf(SPHERE_PROMPT);
  fflush(stdout);
  if (scanf("%lf", &radius) == 0) {
    fputs("Invalid numeric input\n", stderr);
    return 1;
  }
  SkipLine();
  const double volume = (double)((long double)radius * radius * radius * fourThirdsPi);
  const double surface = (double)((long double)radius * radius * fourPi);
  printf(SPHERE_RADIUS_FORMAT, radius);
  printf(SPHERE_VOLUME_FORMAT, volume);
  printf(SPHERE_SURFACE_FORMAT, surface);
  SkipLine();
  return 0;
}

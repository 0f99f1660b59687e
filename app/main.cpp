/*
 * Hands control to RunProgram, which never returns, so main needs no exit code.
 */
#include "app/program.h"

int main() { sphere::RunProgram(); }

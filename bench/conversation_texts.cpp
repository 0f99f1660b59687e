// Writes the C header that the floor and the peer of the whole-process
// benchmark include (bench/floor_sphere.c, bench/peer_sphere.c), so that
// neither holds a copy of the program's texts:
//
//   conversation_texts OUTPUT
//
// The floor writes bytes it knows beforehand: the worked example's prompt
// and result lines, from the table of known runs. The peer prints with
// printf: the prompt, and a format for each result line (its text, then
// the number in its field width with its decimals), from the program's
// table of result lines.
#include <cstdio>
#include <string>
#include <string_view>

#include "app/result_lines.h"
#include "tests/support/known_runs.h"

namespace {

// The program's texts are ASCII.
std::string Narrow(std::u16string_view text) {
  std::string narrow;
  for (const char16_t unit : text) {
    narrow += static_cast<char>(unit);
  }
  return narrow;
}

// `text` as a C string literal.
std::string Literal(std::string_view text) {
  std::string literal = "\"";
  for (const char c : text) {
    if (c == '\r') {
      literal += "\\r";
    } else if (c == '\n') {
      literal += "\\n";
    } else {
      if (c == '"' || c == '\\') {
        literal += '\\';
      }
      literal += c;
    }
  }
  return literal + "\"";
}

// The printf format of a result line; the texts hold no '%'.
std::string Format(const sphere::ResultLine& line) {
  return Narrow(line.text) + "%" + std::to_string(line.width) + "." +
         std::to_string(line.decimals) + "f\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: conversation_texts OUTPUT\n", stderr);
    return 2;
  }
  const sphere::support::KnownRun& worked = sphere::support::kWorkedExample;
  const std::string header =
      "/* Made by bench/conversation_texts.cpp at build time. */\n"
      "#define SPHERE_KNOWN_PROMPT " +
      Literal(sphere::support::kPrompt) + "\n#define SPHERE_KNOWN_LINES " +
      Literal(worked.Lines()) + "\n#define SPHERE_PROMPT " + Literal(Narrow(sphere::kPrompt)) +
      "\n#define SPHERE_RADIUS_FORMAT " + Literal(Format(sphere::kRadiusLine)) +
      "\n#define SPHERE_VOLUME_FORMAT " + Literal(Format(sphere::kVolumeLine)) +
      "\n#define SPHERE_SURFACE_FORMAT " + Literal(Format(sphere::kSurfaceLine)) + "\n";
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}

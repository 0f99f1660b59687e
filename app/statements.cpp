#include "app/constants.h"
#include "app/program.h"
#include "app/result_lines.h"
#include "arithmetic/fault_record.h"
#include "calculation_internal.h"
#include "compiler/compiler.h"
#include "console/streams/text_streams.h"

namespace sphere {

double Radius = 0.0;
double Volume = 0.0;
double Surface = 0.0;

// Kept out of line: the return address names the store that failed.
SPHERE_NOINLINE double calculation::Store(Extended value) {
  unsigned flags = 0;
  const double stored = ToDouble(value, flags);
  RaiseUnmasked(flags, SPHERE_RETURN_ADDRESS());
  return stored;
}

using calculation::Product;
using calculation::Store;

void RunStatements() {
  WriteString(OutputText, kPrompt);
  FlushText(OutputText);
  CheckIo();

  Radius = Store(ReadReal(InputText));
  ReadLineEnd(InputText);
  CheckIo();

  const Extended r = FromDouble(Radius);
  Volume = Store(Product(Product(Product(r, r), r), FourThirdsPi));
  Surface = Store(Product(Product(r, r), FourPi));

  WriteString(OutputText, kRadiusLine.text);
  WriteReal(OutputText, FromDouble(Radius), kRadiusLine.width, kRadiusLine.decimals);
  WriteLineEnd(OutputText);
  CheckIo();

  WriteString(OutputText, kVolumeLine.text);
  WriteReal(OutputText, FromDouble(Volume), kVolumeLine.width, kVolumeLine.decimals);
  WriteLineEnd(OutputText);
  CheckIo();

  WriteString(OutputText, kSurfaceLine.text);
  WriteReal(OutputText, FromDouble(Surface), kSurfaceLine.width, kSurfaceLine.decimals);
  WriteLineEnd(OutputText);
  CheckIo();

  ReadLineEnd(InputText);
  CheckIo();

  // What a file or a pipe has not yet received goes out here and is checked
  // like any statement, so that a failed last write cannot pass for success.
  DrainText(OutputText);
  CheckIo();

  // Some file systems (network ones, user-space ones) take every write and
  // report a quota or an I/O error only when the file is closed: the close
  // is checked as well.
  CloseText(OutputText);
  CheckIo();

  HaltProgram(0);
}

}  // namespace sphere

#pragma once
// The companion's commands. Each returns the process exit status.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "calculation_script.hpp"
#include "period_tree.hpp"
#include "script_export.hpp"
#include "sides_script.hpp"

namespace gon::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the evaluation failed, or the output refused data
inline constexpr int kExitUsage = 2;    // bad arguments, unreadable or malformed input

// A chain of the construction: vertex K of the regular P-gon, or of the N-gon; the program's own
// by default.
struct Construction {
  std::int32_t prime = kPrime;  // kAnySides for the N-gon of `sides`
  std::int64_t vertex = kVertex;  // 1..N-1: beyond 2^31 - 1 for the largest N-gons
  std::uint64_t sides = 0;  // else a constructible N that is no Fermat prime
};

// The script of a construction's chain, one string per line; the program's script for its own.
std::vector<std::string> ChainScript(const Construction& construction);
// The same lines as views: into the program's script for its own chain (nothing built), else
// into `storage`, which receives ChainScript's lines.
std::vector<std::string_view> ChainScriptLines(const Construction& construction, std::vector<std::string>& storage);

// Prints the script of a construction's chain, one line and "\n" each, in `syntax` (ExportScript).
int ScriptCommand(const Construction& construction, ScriptSyntax syntax, int digits, std::ostream& out,
                  std::ostream& err);

// Evaluates the built-in script (file empty), standard input (file "-") or FILE, printing
// the result lines; on a failure, the displayed message as the last line on `err`.
int RunCommand(const std::string& file, bool bits, std::ostream& out, std::ostream& err);

// What `chain` evaluates and how.
struct ChainRequest {
  std::string file;            // empty: the chain of `construction`; "-": standard input
  Construction construction;   // with a file, only its prime counts: the tree of the nodes
  int precision = 0;           // 0: the 80-bit extended arithmetic; else MPFR at this many bits
  int digits = 0;              // else: this many proven significant digits, the precision chosen
  bool bits = false;           // the 20 hexadecimal digits after each line (80-bit only)
};

// Evaluates a chain to its end and prints one line per root line, then the coordinate line;
// on a failure, the lines before it and a message that names the step as the last line on
// `err`. A file or input without a root line or coordinate line is a failure.
int ChainCommand(const ChainRequest& request, std::ostream& out, std::ostream& err);

// Prints every vertex of the regular P-gon, "k\tx\ty" (VertexTable): as doubles (digits 0)
// or with `digits` proven significant digits.
int PolygonCommand(std::int32_t prime, int digits, std::ostream& out, std::ostream& err);
// The same for the N-gon of a constructible N that is no Fermat prime, up to kMaxPolygonSides
// (SidesPolygonVertices, SidesPolygonVertexTexts), streamed.
int PolygonSidesCommand(std::uint64_t sides, int digits, std::ostream& out, std::ostream& err);

enum class ConstructFormat { kProtocol, kEukleides, kGeoGebra, kPicture };

// What `construct` builds and how it is written.
struct ConstructRequest {
  std::int64_t sides = kPrime;  // any constructible N
  std::int64_t vertex = kVertex;   // 1..N-1 (64 bits: the 4294967295-gon's go beyond 2^31); 0: every vertex
  ConstructFormat format = ConstructFormat::kProtocol;
  bool summary = false;  // the protocol's summary lines only
  std::string output;    // empty: standard output; else written whole or not at all
};

// The ruler-and-compass construction of the request, in its format.
int ConstructCommand(const ConstructRequest& request, std::ostream& out, std::ostream& err);

// Formats the 80-bit values read from `in` (file descriptor), one per line, streaming.
int FormatCommand(int inFd, bool bits, std::ostream& out, std::ostream& err);

#ifdef GON_WITH_MPFR
struct CheckOptions {
  Construction construction;
  int bits = 0;  // 0: the extended arithmetic only; else also MPFR at these bits
  bool json = false;
  char mark = '.';
};

// How exact the chain of the vertex is: the exact cosine, and for each arithmetic x, its
// errors and correct digits, the worst step and the time; text or one JSON object.
int CheckCommand(const CheckOptions& options, std::ostream& out, std::ostream& err);

struct PictureRequest;
enum class PictureKind { kPolygon, kTree, kError };

// One picture of the chain of the request as SVG; to `out`, or to the file `output` whole or
// not at all.
int PictureCommand(PictureKind kind, const PictureRequest& request, const std::string& output, std::ostream& out,
                   std::ostream& err);
// The report page: the numbers of `check`, the three pictures and the chain, as HTML.
int ReportCommand(const PictureRequest& request, const std::string& output, std::ostream& out, std::ostream& err);
#endif

}  // namespace gon::cli

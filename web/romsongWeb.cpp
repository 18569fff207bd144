// The web build's entry point: the page runs the converter by its command line, exactly as
// a shell would. This is the only file of the web build that includes project headers.
#include "console/console.h"
#include "run/run.h"

namespace {

// A run that ends early (an error, the usage text) unwinds back here, so the page gets its
// exit status and can still read what was printed and written.
struct ProcessEnded {
    int status;
};

[[noreturn]] void throwEnd(int status) { throw ProcessEnded{status}; }

}  // namespace

// The program's main also gives closed standard descriptors /dev/null; in the page they are
// always open, on the console the page reads.
int main(int argc, char** argv) {
    setProcessEnd(throwEnd);
    try {
        return runConversion(argc, argv);
    } catch (const ProcessEnded& end) {
        return end.status;
    }
}

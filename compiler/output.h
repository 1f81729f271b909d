// The run's outputs are not written in place: each is written to a
// temporary file beside the file it names (a link's target) and replaces it
// in one step once complete, keeping its mode and owner, so a failure or an
// interrupt leaves the old file as it was. Only an output in a folder where
// no file can be made is written in place.
#ifndef ZR_COMPILER_OUTPUT_H
#define ZR_COMPILER_OUTPUT_H

#include <cstdint>
#include <cstdio>
#include <string>

struct zroutfile {
    std::string path; // the file replaced: the output, or what its link names
    std::string temp; // the file being written
    bool inPlace;     // a device, a pipe, a file of several names or in a folder that
                      // takes no new file: written as it is
    bool replaces;    // path was there: the new file takes its attributes
    // Where the output's bytes go.
    const char *Target() const { return inPlace ? path.c_str() : temp.c_str(); }
};

// Makes the temporary file for the output at path. False, touching
// nothing, when no file can be written there: a folder or a read-only file
// of that name, a missing folder. An existing output that is no plain file
// of one name (a device, a pipe, a hard link), or one in a folder that
// refuses a new file, is written in place.
bool BeginOutput(const char *path, zroutfile *out);
// Puts the finished temporary file in place of the output; false (the
// temporary file removed) when it cannot.
bool CommitOutput(zroutfile *out);
// Removes the temporary file of an output given up.
void AbandonOutput(zroutfile *out);
// Removes the temporary files of outputs still open: the fatal report and
// the out-of-memory exit call it, and it runs at every exit of the process.
void AbandonOpenOutputs(void);

// Whether both paths name one existing file (through links too): by file
// identity, not by name.
bool SameFile(const char *a, const char *b);
// The identity SameFile compares, of the file path names; false when there
// is none to be had.
struct zrfileidentity {
    uint64_t volume;
    uint64_t index;
    bool operator==(const zrfileidentity &other) const {
        return volume == other.volume && index == other.index;
    }
};
bool FileIdentity(const char *path, zrfileidentity *out);
// Whether the identities of a (looked at first) and b, taken one after the
// other, show one file: a's is looked at again. A file replaced between the
// two looks (another run renaming its output over the name) can hand its
// freed number to the file the second look finds; the second look at a
// then finds the new file.
bool StillOneFile(const char *a, const zrfileidentity &aId, const zrfileidentity &bId);

// Whether the file at path can be opened for reading.
bool FileExists(const char *path);

// Writes the listing text to the .log, through a temporary file that
// replaces it when complete; false (the old .log untouched) when it cannot
// be written.
bool WriteListing(const char *path, const char *listing);

// The .log written while the listing is built: a part of the listing that
// is no longer needed goes to the .log's temporary file and its room is
// used again. Where no temporary file can be made, or the .log is written
// in place, the listing stays whole and is written at the end.
struct zrlistingstream {
    zroutfile output;
    FILE *file = nullptr;
    bool refused = false; // no part is written out: the listing stays whole
    bool failed = false;  // a part could not be written: the .log stays as it was
    ~zrlistingstream();
};
// Writes out a part of the listing at path, making the temporary file
// first. True when the listing may drop the part (written, or past
// writing once one failed); false when it must keep it.
bool ListingStreamWrite(zrlistingstream *stream, const char *path, const char *text, size_t length);
// Writes the rest of the listing after the parts written out and puts the
// .log in place (all of the listing through WriteListing when no part was);
// false, the old .log untouched, when it cannot.
bool ListingStreamFinish(zrlistingstream *stream, const char *path, const char *rest);

#endif

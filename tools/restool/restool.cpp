// restool: looks inside resource files and changes them, through the
// resource library's own reader and writer.
#include "restool.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "memall.h"
#include "res.h"

namespace {

const char kUsage[] =
    "usage: restool list FILE\n"
    "       restool extract FILE ID[:ITEM] OUT\n"
    "       restool add FILE ID IN [-t TYPE] [-z] [-l]\n"
    "       restool compound FILE ID [-t TYPE] [-z] [-l] ITEM...\n"
    "       restool erase FILE ID\n"
    "       restool pack FILE\n"
    "       restool comment FILE TEXT\n"
    "  -t TYPE  type byte (0..255)   -z  compress   -l  load when the file opens\n"
    "  FILE is created when add or compound finds none.\n";

// Base 0 lets strtoul pick the base from the prefix: "16" and "0x10" both give 16, while "010"
// gives 8. Empty text, trailing characters and values above max are refused, and *out is written
// only on success.
bool ParseNumber(const char* s, unsigned long max, unsigned long* out) {
  if (!s || !*s) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long v = strtoul(s, &end, 0);
  // strtoul accepts a minus sign and wraps the value, so a leading one has to be refused here.
  if (errno || *end || v > max || s[0] == '-') return false;
  *out = v;
  return true;
}

// Accepts ID_MIN to 0xFFFF; *id keeps its old value when the text is refused.
bool ParseId(const char* s, Id* id) {
  unsigned long v;
  if (!ParseNumber(s, 0xFFFF, &v) || v < ID_MIN) return false;
  *id = Id(v);
  return true;
}

bool ReadWholeFile(const char* name, std::vector<uint8_t>* out) {
  FILE* fp = fopen(name, "rb");
  if (!fp) return false;
  out->clear();
  uint8_t buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, fp)) > 0) out->insert(out->end(), buf, buf + n);
  // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart. An
  // empty file succeeds with an empty vector.
  bool ok = !ferror(fp);
  fclose(fp);
  return ok;
}

bool WriteWholeFile(const char* name, const void* data, size_t n) {
  FILE* fp = fopen(name, "wb");
  if (!fp) return false;
  bool ok = (n == 0 || fwrite(data, 1, n, fp) == n);
  // Buffered bytes may reach the disk only at fclose, so its failure counts as a failed write.
  if (fclose(fp) != 0) ok = false;
  return ok;
}

// Takes the negative result of ResOpenResFile, not errno.
const char* OpenError(ResFileNum r) {
  switch (r) {
    case -1: return "too many open files";
    case -2: return "cannot open or create it";
    case -3: return "not a resource file, or damaged";
    case -4: return "out of memory";
  }
  return "failed";
}

struct Options {
  unsigned type = 0;
  uint8_t flags = 0;
  // Arguments that are no option, in their given order. They point into argv and are not copies.
  std::vector<const char*> rest;
};

// Options may stand before, between or after the other arguments: "5 -t 3 in.bin" gives type 3 and
// rest {"5", "in.bin"}. An unknown option such as "-x" also lands in rest.
bool ParseOptions(int argc, char** argv, int from, Options* o, FILE* err) {
  for (int i = from; i < argc; ++i) {
    if (strcmp(argv[i], "-z") == 0) {
      o->flags |= RDF_LZW;
    } else if (strcmp(argv[i], "-l") == 0) {
      o->flags |= RDF_LOADONOPEN;
    } else if (strcmp(argv[i], "-t") == 0) {
      unsigned long t;
      if (i + 1 >= argc || !ParseNumber(argv[i + 1], 255, &t)) {
        fprintf(err, "restool: -t needs a type 0..255\n");
        return false;
      }
      o->type = unsigned(t);
      // Steps over the type's value, which would otherwise be taken as a positional argument.
      ++i;
    } else {
      o->rest.push_back(argv[i]);
    }
  }
  return true;
}

// Ties the library's startup and shutdown to a scope, so that each early return below still shuts
// it down.
class Session {
 public:
  Session() { ResStartup(); }
  ~Session() { ResShutdown(); }
};

int List(const char* file, FILE* out, FILE* err) {
  Session s;
  ResFileNum f = ResOpenResFile(file, ROM_READ, true);
  if (f < 0) {
    fprintf(err, "restool: %s: %s\n", file, OpenError(f));
    return 1;
  }
  // The comment ends at its 0x1A.
  FILE* fp = fopen(file, "rb");
  char header[128] = {0};
  std::string comment;
  // The comment field is bytes 16 to 111, so at most 96 characters are taken even when no end mark
  // is found. A file shorter than the header gives an empty comment.
  if (fp && fread(header, 1, sizeof header, fp) == sizeof header)
    for (size_t i = 16; i < 112 && header[i] != 0x1A && header[i] != 0; ++i) comment += header[i];
  if (fp) fclose(fp);
  fprintf(out, "comment: %s\n", comment.c_str());
  fprintf(out, "%6s %9s %9s %5s %4s %9s\n", "id", "size", "stored", "flags", "type", "offset");
  int n = ResDirCount(f);
  for (int k = 0; k < n; ++k) {
    ResDirInfo e;
    ResDirGet(f, k, &e);
    // Erased entries keep their place in the directory, with ID_NULL as id; their sizes and offset
    // are still listed.
    if (e.id == ID_NULL)
      fprintf(out, "%6s %9u %9u %5s %4s %9u\n", "erased", e.size, e.csize, "-", "-", e.offset);
    else
      fprintf(out, "%6u %9u %9u  0x%02x %4u %9u%s\n", e.id, e.size, e.csize, e.flags, e.type, e.offset,
              (e.flags & RDF_COMPOUND) ? "  compound" : "");
  }
  return 0;
}

// Splits "12:3" into id 12 and item 3; without a colon, item stays -1 and the whole resource is
// taken. Malformed numbers return 2 before the file is opened, later failures return 1.
int Extract(const char* file, const char* what, const char* outName, FILE* err) {
  Session s;
  std::string idText = what;
  long item = -1;
  size_t colon = idText.find(':');
  if (colon != std::string::npos) {
    unsigned long v;
    if (!ParseNumber(idText.c_str() + colon + 1, 0xFFFF, &v)) {
      fprintf(err, "restool: bad item in %s\n", what);
      return 2;
    }
    item = long(v);
    idText.resize(colon);
  }
  Id id;
  if (!ParseId(idText.c_str(), &id)) {
    fprintf(err, "restool: bad id %s\n", what);
    return 2;
  }
  ResFileNum f = ResOpenResFile(file, ROM_READ);
  if (f < 0) {
    fprintf(err, "restool: %s: %s\n", file, OpenError(f));
    return 1;
  }
  if (!ResInUse(id)) {
    fprintf(err, "restool: %s holds no resource %u\n", file, id);
    return 1;
  }
  std::vector<uint8_t> buf;
  bool ok;
  if (item < 0) {
    buf.resize(ResSize(id));
    // An empty vector's data() may be null, so an empty resource skips the read and still yields
    // an empty output file.
    ok = buf.empty() || ResExtractData(id, buf.data());
  } else {
    Ref ref = MKREF(id, unsigned(item));
    RefTable* t = RefReadTable(id);
    // Items count from 0, so a table of 3 items accepts 0 to 2.
    if (!t || item >= RefTableCount(t)) {
      fprintf(err, "restool: resource %u has no item %ld\n", id, item);
      MemFree(t);
      return 1;
    }
    // An item's size is the distance to the next offset: offsets 20 and 50 mean 30 bytes. For the
    // last item this reads the entry one past it.
    buf.resize(RefTableOffset(t, unsigned(item) + 1) - RefTableOffset(t, unsigned(item)));
    ok = buf.empty() || RefExtractItem(t, ref, buf.data());
    MemFree(t);
  }
  if (!ok) {
    fprintf(err, "restool: resource %s cannot be read\n", what);
    return 1;
  }
  if (!WriteWholeFile(outName, buf.data(), buf.size())) {
    fprintf(err, "restool: cannot write %s\n", outName);
    return 1;
  }
  return 0;
}

// Makes the resource from `make`, writes it and closes the file.
template <typename MakeFn>
int AddWith(const char* file, Id id, MakeFn make, FILE* err) {
  Session s;
  ResFileNum f = ResOpenResFile(file, ROM_EDITCREATE);
  if (f < 0) {
    fprintf(err, "restool: %s: %s\n", file, OpenError(f));
    return 1;
  }
  // make runs with the file open because the resource is created against its number. If it fails,
  // the file is closed without ResWrite.
  if (!make(f)) {
    fprintf(err, "restool: out of memory\n");
    ResCloseResFile(f);
    return 1;
  }
  long w = ResWrite(id);
  // Closed even after a failed write, and success needs both results to be good.
  int closed = ResCloseResFile(f);
  if (w < 0 || closed != 0) {
    fprintf(err, "restool: %s: write failed\n", file);
    return 1;
  }
  return 0;
}

int Add(const char* file, Id id, const char* in, const Options& o, FILE* err) {
  std::vector<uint8_t> data;
  if (!ReadWholeFile(in, &data)) {
    fprintf(err, "restool: cannot read %s\n", in);
    return 1;
  }
  // Checked before the size is narrowed to 32 bits for ResMake.
  if (data.size() > RES_MAX_SIZE) {
    fprintf(err, "restool: %s is too large for a resource\n", in);
    return 1;
  }
  return AddWith(
      file, id,
      [&](ResFileNum f) {
        // One byte is allocated for empty input, so that null can only mean failure; the
        // resource's size remains 0.
        void* p = MemAlloc(data.empty() ? 1 : data.size());
        if (!p) return false;
        if (!data.empty()) memcpy(p, data.data(), data.size());
        // Once ResMake succeeds the block is left to the library; only a failed call leaves it to
        // be freed here.
        if (ResMake(id, p, uint32_t(data.size()), uint8_t(o.type), f, o.flags)) return true;
        MemFree(p);
        return false;
      },
      err);
}

// Reads all inputs before AddWith opens the resource file, so an unreadable one leaves that file
// untouched.
int Compound(const char* file, Id id, const Options& o, size_t firstItem, FILE* err) {
  std::vector<std::vector<uint8_t>> items;
  // The table takes 6 bytes plus 4 per item: items of 10 and 20 bytes total 6 + 8 + 30 = 44.
  size_t total = 6;
  for (size_t i = firstItem; i < o.rest.size(); ++i) {
    items.emplace_back();
    if (!ReadWholeFile(o.rest[i], &items.back())) {
      fprintf(err, "restool: cannot read %s\n", o.rest[i]);
      return 1;
    }
    total += 4 + items.back().size();
  }
  if (total > RES_MAX_SIZE || items.size() >= 0xFFFF) {
    fprintf(err, "restool: too much for one resource\n");
    return 1;
  }
  return AddWith(
      file, id,
      [&](ResFileNum f) {
        // Starts an empty compound, then adds the items in command-line order, numbered from 0.
        if (!ResMakeCompound(id, uint8_t(o.type), f, o.flags)) return false;
        for (size_t i = 0; i < items.size(); ++i)
          if (!ResAddRef(MKREF(id, unsigned(i)), items[i].data(), uint32_t(items[i].size()))) return false;
        return true;
      },
      err);
}

// Declared ahead because RestoolMain calls it; the definition follows in the reopened namespace.
int Modify(const char* file, FILE* err, const std::function<bool(ResFileNum)>& change);

}  // namespace

// Returns 0 on success, 1 when the work fails and 2 for a bad command line. A command with the
// wrong number of arguments falls through to the usage text at the end.
int RestoolMain(int argc, char** argv, FILE* out, FILE* err) {
  if (argc < 3) {
    fputs(kUsage, err);
    return 2;
  }
  std::string cmd = argv[1];
  const char* file = argv[2];
  Id id = 0;
  if (cmd == "list" && argc == 3) return List(file, out, err);
  if (cmd == "extract" && argc == 5) return Extract(file, argv[3], argv[4], err);
  if (cmd == "add" || cmd == "compound") {
    Options o;
    if (!ParseOptions(argc, argv, 3, &o, err)) return 2;
    // The emptiness test must precede rest[0]. add needs exactly an id and an input, while
    // compound may have no items at all.
    if (o.rest.empty() || !ParseId(o.rest[0], &id) || (cmd == "add" && o.rest.size() != 2)) {
      fputs(kUsage, err);
      return 2;
    }
    if (cmd == "add") return Add(file, id, o.rest[1], o, err);
    // Set by the command itself, as no option gives it; 1 skips the id in rest.
    o.flags |= RDF_COMPOUND;
    return Compound(file, id, o, 1, err);
  }
  if (cmd == "erase" && argc == 4 && ParseId(argv[3], &id))
    return Modify(file, err, [&](ResFileNum) {
      if (ResEraseIfInFile(id)) return true;
      fprintf(err, "restool: %s holds no resource %u\n", file, id);
      return false;
    });
  if (cmd == "pack" && argc == 3)
    return Modify(file, err, [&](ResFileNum f) {
      long r = ResPack(f);
      if (r >= 0) fprintf(out, "%ld bytes reclaimed\n", r);
      return r >= 0;
    });
  if (cmd == "comment" && argc == 4)
    return Modify(file, err, [&](ResFileNum f) {
      ResSetComment(f, argv[3]);
      return true;
    });
  fputs(kUsage, err);
  return 2;
}

namespace {

// Opens the file, runs change on it and closes it whatever change returned. A failed close is
// reported first; otherwise change's result decides between 0 and 1.
int Modify(const char* file, FILE* err, const std::function<bool(ResFileNum)>& change) {
  Session s;
  ResFileNum f = ResOpenResFile(file, ROM_MODIFY);
  if (f < 0) {
    fprintf(err, "restool: %s: %s\n", file, OpenError(f));
    return 1;
  }
  bool ok = change(f);
  if (ResCloseResFile(f) != 0) {
    fprintf(err, "restool: %s: write failed\n", file);
    return 1;
  }
  return ok ? 0 : 1;
}

}  // namespace

/*
 * Names the catalogues and converts start places to and from two forms: a text line and a 24-byte
 * record. read_res and write_res move all 13 records through one local buffer, with pack and
 * unpack as exact mirrors.
 */
#include <cstdio>
#include <vector>

#include "qzbytes.h"
#include "res.h"
#include "world.h"

std::string world_catalogue_name(int location, int smallp) {
  // Locations are 0..10; anything else is held to two digits.
  if (location < 0) location = 0;
  // Keeps both name characters digits: 120 would make the first one '0' + 12, which is not a
  // digit.
  if (location > 99) location = 99;
  char name[32];
  snprintf(name, sizeof name, "cat%c%c%s.res", '0' + location / 10, '0' + location % 10,
           smallp ? world_small_size_code : world_large_size_code);
  return name;
}

// --- text forms -------------------------------------------------------------------

std::ostream& WorldPlace::PlaceData::write(std::ostream& os) const {
  // Row comes before column here, the reverse of the stored record. The headings print at the
  // stream's precision, so their lowest bits can be lost.
  return os << row << " " << column << "  " << x << " " << y << "  " << heading_x.to_double() << " "
            << heading_y.to_double();
}

std::istream& WorldPlace::PlaceData::read(std::istream& is) {
  is >> row >> column >> x >> y;
  read_fixpoint(is, heading_x);
  return read_fixpoint(is, heading_y);
}

std::ostream& WorldPlaces::write(std::ostream& os) const {
  for (const WorldPlace& p : places) p.write(os) << "\n";
  return os;
}

std::istream& WorldPlaces::read(std::istream& is) {
  for (WorldPlace& p : places) p.read(is);
  return is;
}

// --- stored form ------------------------------------------------------------------

void WorldPlace::pack(unsigned char* out) const {
  PutLE32(out, uint32_t(data.column));
  PutLE32(out + 4, uint32_t(data.row));
  PutLE32(out + 8, uint32_t(data.x));
  PutLE32(out + 12, uint32_t(data.y));
  PutLE32(out + 16, uint32_t(data.heading_x.raw()));
  PutLE32(out + 20, uint32_t(data.heading_y.raw()));
}

void WorldPlace::unpack(const unsigned char* in) {
  data.column = GetLE32s(in);
  data.row = GetLE32s(in + 4);
  data.x = GetLE32s(in + 8);
  data.y = GetLE32s(in + 12);
  data.heading_x = Fixpoint::from_raw(GetLE32s(in + 16));
  data.heading_y = Fixpoint::from_raw(GetLE32s(in + 20));
}

short WorldPlaces::read_res() {
  if (ResType(Id(res_id)) != res_type || ResSize(Id(res_id)) != uint32_t(bytes)) return -4;
  unsigned char buf[bytes];
  // The size check above matters because no length is passed here. Unpacking starts only after a
  // successful read.
  if (!ResExtractData(Id(res_id), buf)) return -4;
  for (int i = 0; i < count; i++) places[i].unpack(buf + i * WorldPlace::bytes);
  return 0;
}

short WorldPlaces::write_res(int file) const {
  unsigned char buf[bytes];
  for (int i = 0; i < count; i++) places[i].pack(buf + i * WorldPlace::bytes);
  if (!ResMake(Id(res_id), buf, bytes, res_type, file, 0)) return -2;
  const long written = ResWrite(Id(res_id));
  // The resource was made on the local buffer, so it is removed before the function returns,
  // whether or not the write succeeded.
  ResUnmake(Id(res_id));
  return written == long(bytes) ? 0 : -2;
}

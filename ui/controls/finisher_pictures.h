// The picture tables of the finisher summary pictures, made at build time
// from ui/data/finisher_pictures.txt (one row a line: the table's name, two
// keys and two numbers; see that file for what each table holds).
#pragma once

#include <cstddef>
#include <string_view>

namespace Qvpf {

struct PictureRow {
  const char* table;
  const char* key1;
  const char* key2;
  int first;
  int second;
};

extern const PictureRow kFinisherPictureRows[];
extern const std::size_t kFinisherPictureRowsCount;

// The first row of the table with these keys (a row's empty key2, and a null
// key2 asked for, match any); null when there is none.
const PictureRow* FindFinisherPicture(std::string_view table, std::string_view key1, const char* key2 = nullptr);
// The rows of a table.
std::size_t CountFinisherPictureRows(std::string_view table);

}  // namespace Qvpf

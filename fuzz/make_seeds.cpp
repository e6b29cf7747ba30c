// Writes the fuzzers' seed packages into a folder: well-formed packages with
// and without hotspots and sound, a bare stub, a stub with ELF parts (a
// marker among them, which is not the package's), and parts in the wrong
// order.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <elf.h>

#include <cstring>

#include <string>
#include <utility>
#include <vector>

namespace {

std::string picture(const char* format) {
  QImage img(6, 4, QImage::Format_RGB32);
  img.fill(Qt::darkCyan);
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format);
  return out.toStdString();
}

std::string records() {
  std::string s;
  for (int k = 0; k < 10; ++k)
    s += (k ? "|" : "") + std::to_string(k) + "#" + std::to_string(3 * k) + "#1,5#" +
         (k < 4 ? "Gipfel \xFC" "ber dem Tal" : "");
  return s;
}

// An ELF header, one section of 16 bytes holding a marker, the section
// table: the package's marker is searched for after them.
std::string elf_stub() {
  Elf64_Ehdr eh{};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = ELFCLASS64;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_ident[EI_VERSION] = EV_CURRENT;
  eh.e_type = ET_EXEC;
  eh.e_machine = EM_X86_64;
  eh.e_version = EV_CURRENT;
  eh.e_ehsize = sizeof eh;
  eh.e_shoff = sizeof eh + 16;
  eh.e_shentsize = sizeof(Elf64_Shdr);
  eh.e_shnum = 2;
  Elf64_Shdr sh[2]{};
  sh[1].sh_type = SHT_PROGBITS;
  sh[1].sh_offset = sizeof eh;
  sh[1].sh_size = 16;
  return std::string(reinterpret_cast<const char*>(&eh), sizeof eh) + "{*pano*}sectionX" +
         std::string(reinterpret_cast<const char*>(sh), sizeof sh);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2)
    return 2;
  const QString dir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(dir);
  const std::string pano = "{*pano*}", hot = "{*hotspots*}", snd = "{*pano_sound*}";
  const std::string midi = std::string("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\4\0\xff\x2f\0", 26);
  const std::vector<std::pair<const char*, std::string>> seeds = {
      {"full", "stub" + pano + picture("JPEG") + hot + records() + snd + midi + "K"},
      {"no_sound", "stub" + pano + picture("PNG") + hot + records() + "A"},
      {"no_hotspots_mp3", "stub" + pano + picture("BMP") + hot + snd + "ID3\x03" + "K"},
      {"bare", "a program without a package K"},
      {"elf_stub", elf_stub() + pano + picture("PNG") + hot + records() + "K"},
      {"no_hotspot_marker", "stub" + pano + picture("PNG") + "K"},
      {"sound_first", "stub" + pano + "P" + snd + "x" + hot + records() + "K"},
      {"raw.jpg", picture("JPEG")},
      {"nine_records", "stub" + pano + "P" + hot + records().substr(0, records().rfind('|')) + "K"},
  };
  for (const auto& [name, bytes] : seeds) {
    QFile f(dir + "/" + name);
    if (!f.open(QIODevice::WriteOnly))
      return 1;
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  return 0;
}

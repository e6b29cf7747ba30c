// What the programs tell a person about a show's parts and files, said in
// each of their languages: English (tormelin-pack) and German (the
// Werkstatt). Both wordings are made side by side, from the same facts, so
// that they say the same.
#pragma once

#include <QString>

#include <string>

namespace show {

struct Said {
  std::string en;
  QString de;

  bool empty() const { return en.empty() && de.isEmpty(); }
  // Words that read the same in both (a file's name, a number, a marker).
  static Said same(const std::string& text) { return {text, QString::fromStdString(text)}; }
};

inline Said operator+(const Said& a, const Said& b) { return {a.en + b.en, a.de + b.de}; }

// A file's name in quotes: 'name' and „name“.
Said quoted(const std::string& name);

// What the system said of a failed call (an errno value): its own English
// text, and German words of ours for the common ones (a missing file or
// folder, no right to it, a read-only file system, a full disk, ...); for
// the rest its English text in brackets after a German lead.
Said system_error(int errnum);

}  // namespace show

/*
 * Builds the paired English and German wordings for quoted names and for failed system calls.
 * system_error takes strerror's text for the English side, and German words of its own for the
 * errno values german_words knows.
 */
#include "said.h"

#include <cerrno>
#include <cstring>

namespace show {
namespace {

// Gives null for any errno value not listed, which system_error answers with the English text
// inside a German lead; EACCES and EPERM share one wording, as do EBUSY and ETXTBSY.
const char16_t* german_words(int errnum) {
  switch (errnum) {
    case ENOENT:
      return u"die Datei oder der Ordner ist nicht da";
    case ENOTDIR:
      return u"ein Teil des Pfades ist kein Ordner";
    case EACCES:
    case EPERM:
      return u"dafür fehlt die Berechtigung";
    case EROFS:
      return u"der Datenträger ist schreibgeschützt";
    case ENOSPC:
      return u"der Datenträger ist voll";
    case EDQUOT:
      return u"der zugeteilte Speicherplatz ist aufgebraucht";
    case EISDIR:
      return u"das ist ein Ordner";
    case EEXIST:
      return u"die Datei ist schon da";
    case ENAMETOOLONG:
      return u"der Name ist zu lang";
    case ELOOP:
      return u"zu viele symbolische Verknüpfungen hintereinander";
    case ENOMEM:
      return u"der Arbeitsspeicher reicht nicht";
    case EIO:
      return u"der Datenträger meldet einen Lese- oder Schreibfehler";
    case EBUSY:
    case ETXTBSY:
      return u"die Datei wird gerade benutzt";
    default:
      return nullptr;
  }
}

}  // namespace

Said quoted(const std::string& name) {
  // The German quotes open low with „ and close high with “.
  return {"'" + name + "'", u'\u201E' + QString::fromStdString(name) + u'\u201C'};
}

Said system_error(int errnum) {
  const std::string en = std::strerror(errnum);
  if (const char16_t* words = german_words(errnum))
    return {en, QString::fromUtf16(words)};
  return {en, QStringLiteral("Fehler des Systems (%1)").arg(QString::fromStdString(en))};
}

}  // namespace show

/*
 * Turns an errno value into a player-facing reason through one switch: errors that mean the same
 * to the player share a case group and one Finnish source text, which TR looks up in the language
 * in use. A value with no case leaves the switch and is named by its number instead, so no input
 * yields an empty reason.
 */
#include "core/system_reason.h"

#include <cerrno>

#include "core/translation.h"

std::string systemReason(int error) {
  // The system's own messages are English whatever the game's language,
  // and terse ("File name too long"): the game says each itself.
  switch (error) {
    case ENOENT: return std::string(TR("Tiedostoa tai hakemistoa ei ole"));
    case EACCES:
    case EPERM: return std::string(TR("Ei käyttöoikeutta"));
    case ENOSPC: return std::string(TR("Levy on täynnä"));
    case EFBIG:
    case EOVERFLOW: return std::string(TR("Tiedosto on liian suuri"));
    case EROFS: return std::string(TR("Levy on kirjoitussuojattu"));
    case ENOTDIR: return std::string(TR("Polun osa ei ole hakemisto"));
    case EISDIR:
    // Renaming a finished file onto a path where a directory stands gives EISDIR, hence a text
    // about the save's place.
    case ENOTEMPTY: return std::string(TR("Tallennuksen paikalla on hakemisto"));
    case EDQUOT: return std::string(TR("Levytilan kiintiö on täynnä"));
    case ENAMETOOLONG: return std::string(TR("Tiedoston tai hakemiston nimi on liian pitkä"));
    case ELOOP: return std::string(TR("Polussa on liikaa symbolisia linkkejä"));
    case EEXIST: return std::string(TR("Samanniminen tiedosto on jo olemassa"));
    case EMLINK: return std::string(TR("Tiedostolla tai hakemistolla on liikaa linkkejä"));
    case EXDEV: return std::string(TR("Tiedostot ovat eri tiedostojärjestelmissä"));
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where the two names have one value, as on Linux, a second label would be a duplicate case
    // and not compile.
    case EWOULDBLOCK:
#endif
      return std::string(TR("Tiedosto tai hakemisto on varattu"));
    case ENOLCK: return std::string(TR("Tiedostoa ei voitu lukita"));
    case EINTR: return std::string(TR("Tallennus keskeytyi"));
    case EMFILE:
    case ENFILE: return std::string(TR("Liian monta tiedostoa on auki"));
    case ENOMEM:
    case ENOBUFS: return std::string(TR("Muisti ei riitä"));
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    // Guarded for the same reason as EWOULDBLOCK: Linux gives both names one number.
    case ENOTSUP:
#endif
      return std::string(TR("Tiedostojärjestelmä ei tue tätä"));
    case EIO:
#ifdef EUCLEAN
    // Not a POSIX name, so the label exists only where the platform defines it; EREMOTEIO and
    // ENOMEDIUM below are alike.
    case EUCLEAN:
#endif
#ifdef EREMOTEIO
    case EREMOTEIO:
#endif
      return std::string(TR("Levyä ei voitu lukea tai kirjoittaa"));
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
      return std::string(TR("Levyä tai laitetta ei ole"));
    case ESTALE:
    case ETIMEDOUT:
    case ENOTCONN:
    case ECONNRESET:
    case ECONNABORTED:
    case ECONNREFUSED:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    // Errors of a network file system or its connection share this text.
    case ENOLINK: return std::string(TR("Verkkolevy ei vastaa"));
    default: break;
  }
  // TRANSLATORS: followed by the system's error number and a full stop.
  return std::string(TR("Järjestelmä ilmoitti virheen")) + " " + std::to_string(error) + ".";
}

// The page's language: the address's, else the one chosen before, else
// Finnish; a choice is remembered, and one there is no catalogue for is
// neither used nor remembered.
import { params } from './address.js';
import { leave, mayLeave } from './leaving.js';
import { languages, tr } from './words.js';

const KEY = 'valtakoura-lang';

const remembered = () => { try { return localStorage.getItem(KEY); } catch { return null; } };
const remember = (code) => { try { localStorage.setItem(KEY, code); } catch { /* not kept */ } };
const forget = () => { try { localStorage.removeItem(KEY); } catch { /* not kept */ } };

// Once the catalogues are read.
export const startLanguage = () => {
  const known = languages();
  const earlier = remembered();
  if (earlier !== null && !known.includes(earlier)) forget();
  const asked = params.get('lang');
  if (asked !== null && known.includes(asked)) {
    remember(asked);
    return asked;
  }
  params.delete('lang');
  return known.includes(earlier) ? earlier : 'fi';
};

// The player chose Finnish, here or before.
export const finnishChosen = () => remembered() === 'fi';

// Another language is another page, where the game would be lost.
export const chooseLanguage = (code) => {
  if (!mayLeave(tr('Peli on tallentamatta, ja se menetetään, jos kieli vaihdetaan. Vaihdetaanko silti?'))) return;
  remember(code);
  params.set('lang', code);
  leave(() => { location.search = params.toString(); });
};

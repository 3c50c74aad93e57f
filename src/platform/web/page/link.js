// A game shared as a link: its recording, deflated (CompressionStream's
// deflate-raw) and written in base64url into the address's fragment,
// #replay=DATA. The link is the game itself: no server keeps it.
import { readAtMost } from './stream.js';
import { tr } from './words.js';

// Past these a link holds no game this page made: a recording takes a
// few kilobytes a week of play, a tenth of that deflated. The inflated
// size is counted as it comes, so that a small link of a huge recording
// never fills the memory.
export const LARGEST_LINK = 1 << 20; // characters of DATA
export const LARGEST_RECORDING = 16 << 20; // bytes, inflated

// A recording's first word.
const MAGIC = 'valtakoura-recording ';

// Why a link's game is not replayed, in the player's words.
export class LinkProblem extends Error {}

const damaged = () => new LinkProblem(tr('Linkin peli on vioittunut, eikä sitä toisteta.'));
const tooLarge = () => new LinkProblem(
  tr('Linkin peli on suurempi kuin yksikään peli ({size} MiB), eikä sitä toisteta.', { size: LARGEST_RECORDING >> 20 }));

const toBase64url = (bytes) => {
  let binary = '';
  // In pieces: an argument list has a limit.
  for (let at = 0; at < bytes.length; at += 0x8000) binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
};

const fromBase64url = (text) => {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) throw damaged();
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (ch) => ch.charCodeAt(0));
};

// The DATA of a link to the game these bytes record.
export const linkData = async (recording) => {
  const stream = new Blob([recording]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  return toBase64url(new Uint8Array(await new Response(stream).arrayBuffer()));
};

// The recording a link's DATA carries; a LinkProblem when it is damaged
// or larger than any recording.
export const recordingOf = async (data) => {
  if (data.length > LARGEST_LINK) throw tooLarge();
  const packed = fromBase64url(data);
  if (!packed.length) throw damaged();
  let bytes;
  try {
    bytes = await readAtMost(new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw')),
      LARGEST_RECORDING);
  } catch {
    // The inflater's own complaint: not deflate, or cut short.
    throw damaged();
  }
  if (!bytes) throw tooLarge();
  // Inflated bytes of anything else would reach the game only to be
  // refused in its own words, English in any language.
  if (new TextDecoder().decode(bytes.subarray(0, MAGIC.length)) !== MAGIC) throw damaged();
  return bytes;
};

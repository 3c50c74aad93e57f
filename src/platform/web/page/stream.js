// A stream's bytes, read whole up to a limit: a recording fetched from
// its address or inflated from a link is counted as it comes, so that
// one without end, or a small link of a huge one, never fills the memory.

// The bytes, or null once they pass `largest` (the rest is not read).
export const readAtMost = async (stream, largest) => {
  const reader = stream.getReader();
  const parts = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size > largest) {
      reader.cancel().catch(() => {});
      return null;
    }
    parts.push(value);
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
};

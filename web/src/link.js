// A link that carries a program and a query: the page's address with
//   #file=NAME&program=TEXT&query=QUERY
// where TEXT is the program compressed (deflate) in base64url. Opening it
// keeps the program as the file NAME, starts the interpreter with it and
// puts the query on the first prompt's line, for the user to run.

function toBase64Url(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  const plain = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(plain.length);
  for (let i = 0; i < plain.length; i++) bytes[i] = plain.charCodeAt(i);
  return bytes;
}

async function through(stream, bytes) {
  const out = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(out).arrayBuffer());
}

export async function makeLink(address, name, program, query) {
  const packed = await through(new CompressionStream('deflate-raw'),
                               new TextEncoder().encode(program));
  const url = new URL(address);
  const params = new URLSearchParams();
  params.set('file', name);
  params.set('program', toBase64Url(packed));
  if (query) params.set('query', query);
  url.hash = params.toString();
  return url.href;
}

// The most a link's program may inflate to: a program typed in the editor
// is far smaller, and a link may not fill the browser's storage.
export const MAX_PROGRAM = 1 << 20;

// A file name the page takes from a user or a link: not empty, at most 255
// characters, no quote, backslash, control character or path separator,
// and not starting with "." (no hidden file, no "..").
export function fileNameFault(name) {
  if (!name) return 'it is empty';
  if (name.length > 255) return 'it is longer than 255 characters';
  if (/[\x00-\x1f\x7f"\\/]/.test(name)) {
    return 'it holds a quote, a backslash, a "/" or a control character';
  }
  if (name.startsWith('.')) return 'it starts with "."';
  return null;
}

// Inflates `bytes`, giving up beyond `limit` bytes; null then.
async function inflate(bytes, limit) {
  const reader = new Blob([bytes]).stream()
    .pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const parts = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size > limit) {
      reader.cancel().catch(() => {});
      return null;
    }
    parts.push(value);
  }
  const out = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

// { name, program, query } of a link; { fault } when the address has a
// link the page refuses (a bad name, a program too large or damaged); null
// when it has none.
export async function readLink(address) {
  const hash = new URL(address).hash.slice(1);
  if (!hash) return null;
  const params = new URLSearchParams(hash);
  const name = params.get('file');
  const packed = params.get('program');
  if (name === null && packed === null) return null;
  const fault = fileNameFault(name);
  if (fault) return { fault: 'its file name is refused: ' + fault };
  if (!packed) return { fault: 'it carries no program' };
  let bytes;
  try {
    bytes = await inflate(fromBase64Url(packed), MAX_PROGRAM);
  } catch (e) {
    return { fault: 'its program is damaged' };
  }
  if (!bytes) return { fault: 'its program is larger than ' + (MAX_PROGRAM >> 10) + ' KiB' };
  return { name, program: new TextDecoder().decode(bytes),
           query: params.get('query') || '' };
}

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

// { name, program, query } of a link, or null when the address has none
// (or a damaged one).
export async function readLink(address) {
  const hash = new URL(address).hash.slice(1);
  if (!hash) return null;
  const params = new URLSearchParams(hash);
  const name = params.get('file');
  const packed = params.get('program');
  if (!name || !packed || name.includes('/') || name.startsWith('.'))
    return null;
  try {
    const bytes = await through(new DecompressionStream('deflate-raw'),
                                fromBase64Url(packed));
    return { name, program: new TextDecoder().decode(bytes),
             query: params.get('query') || '' };
  } catch (e) {
    return null;
  }
}

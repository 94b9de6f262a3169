// The user's files, kept in the page's storage (IndexedDB) across reloads.
// A file is { name, data: Uint8Array, written: bool, time }; written marks
// a file the program wrote. The first visit fills the storage with the
// examples.

const DB_NAME = 'quarvel';
const STORE = 'files';

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

export class FileStore {
  static async open(seed) {
    const store = new FileStore();
    let fresh = false;
    const opening = indexedDB.open(DB_NAME, 1);
    opening.onupgradeneeded = () => {
      opening.result.createObjectStore(STORE, { keyPath: 'name' });
      fresh = true;
    };
    try {
      store.db = await request(opening);
    } catch (e) {
      store.db = null;  // no storage (a private window): files live in memory
      fresh = true;
    }
    store.files = new Map();
    if (store.db) {
      const all = await request(store.db.transaction(STORE).objectStore(STORE)
                                     .getAll());
      for (const file of all) store.files.set(file.name, file);
    }
    if (fresh) {
      for (const [name, data] of seed) await store.put(name, data, false);
    }
    return store;
  }

  list() {
    return [...this.files.values()].sort((a, b) => a.name.localeCompare(b.name));
  }

  get(name) {
    return this.files.get(name);
  }

  async put(name, data, written) {
    const file = { name, data, written, time: Date.now() };
    this.files.set(name, file);
    if (this.db) {
      const tx = this.db.transaction(STORE, 'readwrite');
      tx.objectStore(STORE).put(file);
      await done(tx);
    }
    return file;
  }

  async remove(name) {
    this.files.delete(name);
    if (this.db) {
      const tx = this.db.transaction(STORE, 'readwrite');
      tx.objectStore(STORE).delete(name);
      await done(tx);
    }
  }
}

function done(tx) {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error);
  });
}

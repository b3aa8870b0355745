// The folder registry of one account: folder records read from a listing (special use and
// namespace included), kept by path, with the lookups and the renames and removals that carry
// their descendants along. Pure data; the controller fills it from `listFolders`.
import { specialUseOf, type Namespace, type SpecialUse, type TreeFolder } from './tree';

export interface FolderRights {
  readonly canInsert?: boolean;
  readonly canDeleteMessages?: boolean;
  readonly canSetFlags?: boolean;
  readonly canDeleteMailbox?: boolean;
  readonly [right: string]: boolean | undefined;
}

export interface Folder extends TreeFolder {
  readonly subscribed: boolean;
  readonly namespace: Namespace;
  readonly uidValidity: number | null;
  /** False when folders of the online archive cannot receive moves from the mailbox. */
  readonly bankTransfer: boolean;
  readonly rights: FolderRights | null;
  readonly selectable: boolean;
}

export interface Namespaces {
  readonly personal?: readonly string[];
  readonly otherUsers?: readonly string[];
  readonly shared?: readonly string[];
  readonly archive?: readonly string[];
}

const SPECIAL_USES: readonly SpecialUse[] = ['inbox', 'sent', 'drafts', 'trash', 'junk', 'archive', 'all', 'flagged'];
const NAMESPACES: readonly Namespace[] = ['personal', 'otherUsers', 'shared', 'archive'];

/** The namespace of a path: the longest matching prefix among the server's; INBOX is always personal. */
export function namespaceOf(path: string, namespaces: Namespaces): Namespace {
  if (path.toUpperCase() === 'INBOX') return 'personal';
  let best: Namespace = 'personal';
  let length = -1;
  for (const ns of NAMESPACES) {
    for (const prefix of namespaces[ns] ?? []) {
      if (prefix !== '' && path.startsWith(prefix) && prefix.length > length) {
        best = ns;
        length = prefix.length;
      }
    }
  }
  return best;
}

/** A folder from an IMAP listing line: path, delimiter and attributes. */
export function folderFromListing(accountId: string, entry: { path: string; delimiter: string; attributes: readonly string[]; subscribed?: boolean }, namespaces: Namespaces): Folder {
  const d = entry.delimiter;
  const at = d === '' ? -1 : entry.path.lastIndexOf(d);
  const name = at < 0 ? entry.path : entry.path.slice(at + d.length);
  const attributes = entry.attributes.map((a) => a.toLowerCase());
  return {
    id: `${accountId}:${entry.path}`, accountId, path: entry.path, name, delimiter: d, parentPath: at < 0 ? null : entry.path.slice(0, at),
    specialUse: specialUseOf(entry.path, name, entry.attributes), subscribed: entry.subscribed !== false, namespace: namespaceOf(entry.path, namespaces),
    uidValidity: null, bankTransfer: true, rights: null, selectable: !attributes.includes('\\noselect') && !attributes.includes('\\nonexistent'),
  };
}

/** A folder record as listed by the agent, or null when it lacks a path. */
export function readFolder(accountId: string, raw: unknown): Folder | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const r = raw as Record<string, unknown>;
  const path = r['path'];
  if (typeof path !== 'string' || path === '') return null;
  const delimiter = typeof r['delimiter'] === 'string' ? r['delimiter'] : '/';
  const at = delimiter === '' ? -1 : path.lastIndexOf(delimiter);
  const name = typeof r['name'] === 'string' && r['name'] !== '' ? r['name'] : at < 0 ? path : path.slice(at + delimiter.length);
  const parentPath = typeof r['parentPath'] === 'string' ? r['parentPath'] : r['parentPath'] === null ? null : at < 0 ? null : path.slice(0, at);
  const listedUse = r['specialUse'];
  const specialUse = (SPECIAL_USES as readonly unknown[]).includes(listedUse) ? (listedUse as SpecialUse) : listedUse === null ? (path.toUpperCase() === 'INBOX' ? 'inbox' : null) : specialUseOf(path, name, []);
  const ns = (NAMESPACES as readonly unknown[]).includes(r['namespace']) ? (r['namespace'] as Namespace) : 'personal';
  const rights = typeof r['rights'] === 'object' && r['rights'] !== null ? (r['rights'] as FolderRights) : null;
  return {
    id: typeof r['id'] === 'string' ? r['id'] : `${accountId}:${path}`, accountId, path, name, delimiter, parentPath, specialUse,
    subscribed: r['subscribed'] !== false, namespace: ns, uidValidity: typeof r['uidValidity'] === 'number' ? r['uidValidity'] : null,
    bankTransfer: r['bankTransfer'] !== false, rights, selectable: r['selectable'] !== false,
  };
}

/** Is `path` the folder `root` or under it (by the delimiter)? */
export function isUnder(path: string, root: string, delimiter: string): boolean {
  return path === root || (delimiter !== '' && path.startsWith(root + delimiter));
}

export class FolderRegistry {
  private readonly byPath = new Map<string, Folder>();

  constructor(readonly accountId: string, folders: readonly Folder[] = []) {
    for (const f of folders) this.byPath.set(f.path, f);
  }

  list(): Folder[] {
    return [...this.byPath.values()];
  }
  get(path: string): Folder | undefined {
    return this.byPath.get(path);
  }
  require(path: string): Folder {
    const f = this.byPath.get(path);
    if (!f) throw new Error(`Dossier introuvable : « ${path} »`);
    return f;
  }
  bySpecialUse(use: SpecialUse): Folder | undefined {
    return this.list().find((f) => f.specialUse === use);
  }
  /** The account's override path for a special folder when that folder exists, else the folder of that use. */
  effectiveSpecial(use: SpecialUse, overrides: Readonly<Partial<Record<SpecialUse, string>>> = {}): Folder | undefined {
    const path = overrides[use];
    return (path !== undefined ? this.byPath.get(path) : undefined) ?? this.bySpecialUse(use);
  }
  children(path: string): Folder[] {
    return this.list().filter((f) => f.parentPath === path);
  }
  roots(): Folder[] {
    return this.list().filter((f) => f.parentPath === null || !this.byPath.has(f.parentPath));
  }
  upsert(folder: Folder): void {
    this.byPath.set(folder.path, folder);
  }
  setRights(path: string, rights: FolderRights | null): void {
    const f = this.byPath.get(path);
    if (f) this.byPath.set(path, { ...f, rights });
  }
  /** Removes a folder and everything under it; answers the removed paths. */
  removeWithDescendants(path: string): string[] {
    const gone = this.list().filter((f) => isUnder(f.path, path, f.delimiter)).map((f) => f.path);
    for (const p of gone) this.byPath.delete(p);
    return gone;
  }
  /** Moves a folder (and its descendants) to a new path; answers old → new paths. */
  renameWithDescendants(from: string, to: string): Map<string, string> {
    const moved = new Map<string, string>();
    const under = this.list().filter((f) => isUnder(f.path, from, f.delimiter));
    for (const f of under) this.byPath.delete(f.path);
    for (const f of under) {
      const path = to + f.path.slice(from.length);
      const d = f.delimiter;
      const at = d === '' ? -1 : path.lastIndexOf(d);
      const name = at < 0 ? path : path.slice(at + d.length);
      moved.set(f.path, path);
      this.byPath.set(path, { ...f, id: `${this.accountId}:${path}`, path, name, parentPath: at < 0 ? null : path.slice(0, at) });
    }
    return moved;
  }
}

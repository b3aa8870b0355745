// The folder tree of an account for display: special use read from a listing, the shown folders,
// their displayed parents, placeholders for missing intermediate folders (merged into a real
// folder of the same name one level down), the sort order and the rows emitted depth first with
// expansion and unread aggregates. Pure.

export type SpecialUse = 'inbox' | 'sent' | 'drafts' | 'trash' | 'junk' | 'archive' | 'all' | 'flagged';
export type Namespace = 'personal' | 'otherUsers' | 'shared' | 'archive';

export interface TreeFolder {
  readonly id: string;
  readonly accountId: string;
  readonly path: string;
  readonly name: string;
  readonly delimiter: string;
  readonly parentPath: string | null;
  readonly specialUse: SpecialUse | null;
  readonly subscribed?: boolean;
  readonly namespace?: Namespace;
  readonly rights?: { readonly canInsert?: boolean; readonly canDeleteMessages?: boolean; readonly canSetFlags?: boolean } | null;
}

export interface TreeRow {
  readonly id: string;
  readonly path: string;
  /** The special folder's text key for the first folder of each special use, else the name. */
  readonly label: string;
  readonly labelKey: string | null;
  readonly specialUse: SpecialUse | null;
  readonly depth: number;
  readonly hasChildren: boolean;
  readonly expanded: boolean;
  readonly selected: boolean;
  readonly unreadCount: number;
  readonly hiddenUnreadCount: number;
  readonly subscribed: boolean;
  readonly namespace: Namespace;
  readonly readOnly: boolean;
  readonly placeholder: boolean;
}

const ATTRIBUTES: ReadonlyArray<[string, SpecialUse]> = [
  ['\\sent', 'sent'], ['\\drafts', 'drafts'], ['\\trash', 'trash'], ['\\junk', 'junk'], ['\\archive', 'archive'], ['\\all', 'all'], ['\\flagged', 'flagged'],
];
const NAMES: Readonly<Record<string, SpecialUse>> = {
  sent: 'sent', 'sent items': 'sent', 'sent messages': 'sent', envoyés: 'sent', envoyes: 'sent', 'éléments envoyés': 'sent',
  drafts: 'drafts', brouillons: 'drafts',
  trash: 'trash', 'deleted items': 'trash', 'deleted messages': 'trash', corbeille: 'trash', 'éléments supprimés': 'trash',
  junk: 'junk', spam: 'junk', 'junk e-mail': 'junk', 'courrier indésirable': 'junk', indésirables: 'junk',
  archive: 'archive', archives: 'archive',
};

/** The special use of a listed folder: INBOX, else its attributes in order, else its name. */
export function specialUseOf(path: string, name: string, attributes: readonly string[]): SpecialUse | null {
  if (path.toUpperCase() === 'INBOX') return 'inbox';
  const lower = new Set(attributes.map((a) => a.toLowerCase()));
  for (const [attribute, use] of ATTRIBUTES) if (lower.has(attribute)) return use;
  return NAMES[name.trim().toLowerCase()] ?? null;
}

const NAMESPACE_ORDER: readonly Namespace[] = ['personal', 'archive', 'otherUsers', 'shared'];
const SPECIAL_ORDER: readonly SpecialUse[] = ['inbox', 'drafts', 'sent', 'archive', 'junk', 'trash'];

export interface TreeInput {
  readonly folders: readonly TreeFolder[];
  readonly unread: Readonly<Record<string, number>>;
  readonly selectedPath: string | null;
  readonly expanded: ReadonlySet<string>;
  readonly expandAll: boolean;
  readonly hideUnsubscribed: boolean;
  readonly locale: string;
  /** Opens the selected folder's chain (default); the pane opens it once, at selection. */
  readonly openSelected?: boolean;
}

interface Node {
  folder: TreeFolder;
  placeholder: boolean;
  children: Node[];
}

/** The ancestors' paths of a path, nearest last (for expanding the selected folder's chain). */
export function ancestorPaths(path: string, delimiter: string): string[] {
  if (delimiter === '') return [];
  const parts = path.split(delimiter);
  return parts.slice(0, -1).map((_, i) => parts.slice(0, i + 1).join(delimiter));
}

export function buildTree(input: TreeInput): TreeRow[] {
  const byPath = new Map(input.folders.map((f) => [f.path, f]));
  // 1. Unsubscribed folders are hidden unless selected or above a shown one.
  let shown = input.folders;
  if (input.hideUnsubscribed) {
    const keep = new Set<string>();
    for (const f of input.folders) {
      if (f.subscribed === false && f.path !== input.selectedPath) continue;
      keep.add(f.path);
      let p = f.parentPath;
      while (p !== null && !keep.has(p)) {
        keep.add(p);
        p = byPath.get(p)?.parentPath ?? null;
      }
    }
    shown = input.folders.filter((f) => keep.has(f.path));
  }
  // 2. Folders under an inbox with subfolders go to the top level.
  const inbox = shown.find((f) => f.specialUse === 'inbox');
  const inboxHasChildren = inbox !== undefined && shown.some((f) => f.parentPath === inbox.path);
  const displayParent = (f: TreeFolder): string | null => {
    if (inboxHasChildren && f.parentPath === inbox!.path) return null;
    if (f.namespace === 'archive' && f.parentPath !== null && (byPath.get(f.parentPath)?.parentPath ?? null) === null && !byPath.has(f.parentPath)) return null;
    return f.parentPath;
  };
  const nodes = new Map<string, Node>();
  for (const f of shown) nodes.set(f.path, { folder: f, placeholder: false, children: [] });
  // 3. Placeholders up the chain for a missing displayed parent.
  const parentOf = new Map<string, string | null>();
  for (const f of shown) parentOf.set(f.path, displayParent(f));
  for (const f of shown) {
    let child = f;
    let parent = parentOf.get(f.path) ?? null;
    while (parent !== null && !nodes.has(parent)) {
      const at = f.delimiter === '' ? -1 : parent.lastIndexOf(f.delimiter);
      const grand = at < 0 ? null : parent.slice(0, at);
      const name = at < 0 ? parent : parent.slice(at + f.delimiter.length);
      const holder: TreeFolder = { id: `placeholder:${f.accountId}:${parent}`, accountId: f.accountId, path: parent, name, delimiter: f.delimiter, parentPath: grand, specialUse: null, namespace: child.namespace };
      nodes.set(parent, { folder: holder, placeholder: true, children: [] });
      parentOf.set(parent, grand);
      child = holder;
      parent = grand;
    }
  }
  for (const [path, node] of nodes) {
    const parent = parentOf.get(path) ?? null;
    const host = parent === null ? null : nodes.get(parent);
    if (host) host.children.push(node);
  }
  // 4. A placeholder whose name is that of a real child folder gives its other children to it.
  for (const node of nodes.values()) {
    if (!node.placeholder) continue;
    const twin = node.children.find((c) => !c.placeholder && c.folder.name === node.folder.name);
    if (!twin) continue;
    for (const c of node.children) if (c !== twin) twin.children.push(c);
    node.children = [twin];
  }
  const roots = [...nodes.entries()].filter(([path]) => (parentOf.get(path) ?? null) === null).map(([, n]) => n);
  // 5. Namespace, then special folders in their order, then name.
  const collator = new Intl.Collator(input.locale, { sensitivity: 'base', numeric: true });
  const rank = (n: Node): [number, number] => {
    const ns = NAMESPACE_ORDER.indexOf(n.folder.namespace ?? 'personal');
    const sp = n.folder.specialUse === null ? -1 : SPECIAL_ORDER.indexOf(n.folder.specialUse);
    return [ns < 0 ? 0 : ns, sp < 0 ? SPECIAL_ORDER.length : sp];
  };
  const sort = (list: Node[]): void => {
    list.sort((a, b) => {
      const [an, as] = rank(a);
      const [bn, bs] = rank(b);
      return an - bn || as - bs || collator.compare(a.folder.name, b.folder.name);
    });
    for (const n of list) sort(n.children);
  };
  sort(roots);
  // 7. The selected folder's ancestors are open.
  const expanded = new Set(input.expanded);
  if (input.selectedPath !== null && input.openSelected !== false) {
    const sel = nodes.get(input.selectedPath);
    let p = sel ? parentOf.get(input.selectedPath) ?? null : null;
    while (p !== null) {
      expanded.add(p);
      p = parentOf.get(p) ?? null;
    }
  }
  // 6. Depth first, with the unread sums of collapsed subtrees.
  const unreadOf = (n: Node): number => (n.placeholder ? 0 : input.unread[n.folder.path] ?? 0);
  const total = (n: Node): number => n.children.reduce((s, c) => s + unreadOf(c) + total(c), 0);
  const labelled = new Set<SpecialUse>();
  const rows: TreeRow[] = [];
  const emit = (n: Node, depth: number): void => {
    const f = n.folder;
    const open = n.children.length > 0 && (input.expandAll || expanded.has(f.path));
    const special = !n.placeholder && f.specialUse !== null && !labelled.has(f.specialUse);
    if (special) labelled.add(f.specialUse!);
    const r = f.rights;
    rows.push({
      id: f.id,
      path: f.path,
      label: f.name || f.path.split(f.delimiter || '\u0000').pop() || f.path,
      labelKey: special ? `folders.special.${f.specialUse}` : null,
      specialUse: n.placeholder ? null : f.specialUse,
      depth,
      hasChildren: n.children.length > 0,
      expanded: open,
      selected: !n.placeholder && f.path === input.selectedPath,
      unreadCount: unreadOf(n),
      hiddenUnreadCount: n.children.length > 0 && !open ? total(n) : 0,
      subscribed: f.subscribed !== false,
      namespace: f.namespace ?? 'personal',
      readOnly: !!r && r.canInsert === false && r.canDeleteMessages === false && r.canSetFlags === false,
      placeholder: n.placeholder,
    });
    if (open) for (const c of n.children) emit(c, depth + 1);
  };
  for (const n of roots) emit(n, 0);
  return rows;
}

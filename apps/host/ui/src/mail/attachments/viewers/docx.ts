// The word-processing viewer, a chunk of its own loaded on demand. docx-preview builds elements
// and copies the file's styles into them: here it builds them in a document of their own that
// has no window, so that nothing it makes can load anything or measure the page; the HTML it made
// then goes through the remote blocking of message bodies into the preview frame.
import { parseAsync, renderDocument, type HElement, type Options } from 'docx-preview';
import { checkedOfficeArchive } from './office-archive';
import { safePreviewHtml } from './safe-document';

const OPTIONS: Partial<Options> = {
  useBase64URL: true,
  renderAltChunks: false,
  renderComments: false,
  renderChanges: false,
  experimental: false,
  inWrapper: true,
  breakPages: true,
};

// docx-preview's element maker, over the given document.
function elementMaker(doc: Document): (e: HElement | Node | string) => Node {
  const make = (e: HElement | Node | string): Node => {
    if (typeof e === 'string') return doc.createTextNode(e);
    if (typeof (e as Node).nodeType === 'number') return e as Node;
    const { ns, tagName, className, style, children, ...props } = e as HElement;
    if (tagName === '#fragment') {
      const fragment = doc.createDocumentFragment();
      for (const c of children ?? []) fragment.appendChild(make(c));
      return fragment;
    }
    if (tagName === '#comment') return doc.createComment(children ? String(children[0]) : '');
    const element = ns ? doc.createElementNS(ns, tagName) : doc.createElement(tagName);
    if (className) element.setAttribute('class', className);
    if (typeof style === 'string') element.setAttribute('style', style);
    else if (style) Object.assign((element as HTMLElement).style, style);
    for (const [key, value] of Object.entries(props)) {
      if (value !== undefined) (element as unknown as Record<string, unknown>)[key] = value;
    }
    for (const c of children ?? []) element.appendChild(make(c));
    return element;
  };
  return make;
}

// Only elements carry the document: the library's comments between its style sheets are dropped.
const markup = (n: Node): string => (n.nodeType === 1 ? (n as Element).outerHTML : '');

// The library centres its pages, which cuts the left of a page wider than the frame: here they
// start at the left and the frame scrolls.
const FRAME_STYLE = '<style>.docx-wrapper{align-items:flex-start;padding:8px}</style>';

export async function docxHtml(bytes: Uint8Array, doc: Document): Promise<{ document: string; truncated: boolean }> {
  const archive = await checkedOfficeArchive(bytes);
  const inert = doc.implementation.createHTMLDocument('');
  const options = { ...OPTIONS, h: elementMaker(inert) };
  const parsed = await parseAsync(archive, options);
  const nodes = await renderDocument(parsed, options);
  const styles = nodes.filter((n) => n.nodeName === 'STYLE').map(markup).join('');
  const body = nodes.filter((n) => n.nodeName !== 'STYLE').map(markup).join('');
  return { document: safePreviewHtml(styles + FRAME_STYLE + body), truncated: false };
}

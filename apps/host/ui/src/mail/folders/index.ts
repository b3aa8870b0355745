// The folder pane: the tree of an account's folders and its view.
export * from './tree';
export * from './view';

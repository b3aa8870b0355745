// The mail area: the mailbox controller the frame mounts, its inbox view and the message list.
export * from './mailbox';
export * from './mail-view';
export * from './mailbox-controller';
export * from './list';
export * from './tags';
export * from './list-view';
export * from './list-controller';

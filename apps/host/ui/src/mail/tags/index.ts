// Message tags: keyword rules and the user's own tags.
export * from './keywords';
export * from './custom-tags';

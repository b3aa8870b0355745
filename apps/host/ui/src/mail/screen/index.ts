// The mail screen: its mount and the slots other parts of the screen register into.
export * from './slots';
export * from './mount';
export { registeredSlots } from './registered';

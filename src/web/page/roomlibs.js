// The rooms' libraries (the NATS client and libsodium) are a script of their own, rooms.js beside
// index.html, fetched the first time a room is opened or joined: a game with no room never loads
// them, and the page that starts is a third of the size. From file:// the script is read from the
// page's folder as any classic script is; a served page's worker keeps it with the page.
export const RoomScript = 'rooms.js';

let loading = null;

export class RoomScriptError extends Error {}

// {core, jetstream, sodium}: the packages' modules as the rooms' script hands them on.
export function roomLibraries() {
    loading ??= new Promise((resolve, reject) => {
        if (globalThis.selvarnRoomLibraries) {
            resolve(globalThis.selvarnRoomLibraries);
            return;
        }
        const script = document.createElement('script');
        script.src = RoomScript;
        script.onload = () => {
            if (globalThis.selvarnRoomLibraries) {
                resolve(globalThis.selvarnRoomLibraries);
            } else {
                reject(new RoomScriptError(`${RoomScript} gave no libraries`));
            }
        };
        script.onerror = () => reject(new RoomScriptError(`${RoomScript} could not be loaded`));
        document.head.append(script);
    }).catch((error) => {
        // Asked again later (the network back, the file put in place), it is fetched again.
        loading = null;
        document.querySelector(`script[src="${RoomScript}"]`)?.remove();
        throw error;
    });
    return loading;
}

/* A session manager of the smallest kind, for a scenario that ends the user's log-on: it takes
 * clients over the X session management protocol (XSMP), and when a line "log-off" arrives on its
 * standard input it asks every client to save itself for a shut-down, letting it interact. It
 * sends no Die afterwards: a client must end by itself when the log-on ends, which is what the
 * scenario checks (a Die would end it whatever it did). What happens is printed on standard
 * output, one event a line:
 *   listening SESSION_MANAGER-value
 *   registered N            client N has joined
 *   interact-request N      client N asks to interact, and is let
 *   interact-done N cancel|continue
 *   save-yourself-done N success|failure
 *   closed N                client N has left
 * Every client is let in (no authentication): the test runs it on a private display. */
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kMaxClients = 64, kMaxListeners = 8 };

struct Client {
    SmsConn sms;
    IceConn ice;
    int number;
    int registered;
};

static struct Client clients[kMaxClients];
static int clientCount;

static void Event(const char* what, int number, const char* detail) {
    printf("%s %d%s%s\n", what, number, detail ? " " : "", detail ? detail : "");
    fflush(stdout);
}

// A client killed by the test breaks its connection; the default handler would end the manager.
static void IgnoreBrokenConnection(IceConn ice) { (void)ice; }

static Bool LetIn(char* hostName) {
    (void)hostName;
    return True;
}

static Status RegisterClient(SmsConn sms, SmPointer data, char* previousId) {
    struct Client* client = data;
    char* id = SmsGenerateClientID(sms);
    if (previousId)
        free(previousId);
    if (!SmsRegisterClientReply(sms, id))
        return 0;
    free(id);
    client->registered = 1;
    Event("registered", client->number, NULL);
    return 1;
}

static void InteractRequest(SmsConn sms, SmPointer data, int dialogType) {
    (void)dialogType;
    Event("interact-request", ((struct Client*)data)->number, NULL);
    SmsInteract(sms);
}

static void InteractDone(SmsConn sms, SmPointer data, Bool cancelShutdown) {
    (void)sms;
    Event("interact-done", ((struct Client*)data)->number, cancelShutdown ? "cancel" : "continue");
}

static void SaveYourselfRequest(SmsConn sms, SmPointer data, int saveType, Bool shutdown, int interactStyle,
                                Bool fast, Bool global) {
    (void)data, (void)saveType, (void)shutdown, (void)interactStyle, (void)fast, (void)global;
    SmsSaveComplete(sms);
}

static void SaveYourselfPhase2Request(SmsConn sms, SmPointer data) {
    (void)data;
    SmsSaveYourselfPhase2(sms);
}

static void SaveYourselfDone(SmsConn sms, SmPointer data, Bool success) {
    (void)sms;
    Event("save-yourself-done", ((struct Client*)data)->number, success ? "success" : "failure");
}

static void Forget(struct Client* client) {
    if (client->sms)
        SmsCleanUp(client->sms);
    client->sms = NULL;
    if (client->ice) {
        IceSetShutdownNegotiation(client->ice, False);
        IceCloseConnection(client->ice);
    }
    client->ice = NULL;
}

static void CloseConnection(SmsConn sms, SmPointer data, int count, char** reasons) {
    (void)sms;
    struct Client* client = data;
    SmFreeReasons(count, reasons);
    Event("closed", client->number, NULL);
    Forget(client);
}

static void SetProperties(SmsConn sms, SmPointer data, int count, SmProp** properties) {
    (void)sms, (void)data;
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    free(properties);
}

static void DeleteProperties(SmsConn sms, SmPointer data, int count, char** names) {
    (void)sms, (void)data;
    for (int i = 0; i < count; ++i)
        free(names[i]);
    free(names);
}

static void GetProperties(SmsConn sms, SmPointer data) {
    (void)data;
    SmsReturnProperties(sms, 0, NULL);
}

static struct Client* pendingClient;

static Status NewClient(SmsConn sms, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks,
                        char** failure) {
    (void)data, (void)failure;
    struct Client* client = pendingClient;
    client->sms = sms;
    memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = RegisterClient;
    callbacks->register_client.manager_data = client;
    callbacks->interact_request.callback = InteractRequest;
    callbacks->interact_request.manager_data = client;
    callbacks->interact_done.callback = InteractDone;
    callbacks->interact_done.manager_data = client;
    callbacks->save_yourself_request.callback = SaveYourselfRequest;
    callbacks->save_yourself_request.manager_data = client;
    callbacks->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
    callbacks->save_yourself_phase2_request.manager_data = client;
    callbacks->save_yourself_done.callback = SaveYourselfDone;
    callbacks->save_yourself_done.manager_data = client;
    callbacks->close_connection.callback = CloseConnection;
    callbacks->close_connection.manager_data = client;
    callbacks->set_properties.callback = SetProperties;
    callbacks->set_properties.manager_data = client;
    callbacks->delete_properties.callback = DeleteProperties;
    callbacks->delete_properties.manager_data = client;
    callbacks->get_properties.callback = GetProperties;
    callbacks->get_properties.manager_data = client;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    return 1;
}

static void LogOff(void) {
    for (int i = 0; i < clientCount; ++i)
        if (clients[i].sms && clients[i].registered)
            SmsSaveYourself(clients[i].sms, SmSaveBoth, True, SmInteractStyleAny, False);
}

int main(void) {
    char error[256] = "";
    IceSetIOErrorHandler(IgnoreBrokenConnection);
    if (!SmsInitialize("Trindle tests", "1.0", NewClient, NULL, LetIn, sizeof error, error)) {
        fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int listenerCount = 0;
    IceListenObj* listeners = NULL;
    if (!IceListenForConnections(&listenerCount, &listeners, sizeof error, error) || listenerCount == 0) {
        fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    if (listenerCount > kMaxListeners)
        listenerCount = kMaxListeners;
    for (int i = 0; i < listenerCount; ++i)
        IceSetHostBasedAuthProc(listeners[i], LetIn);
    char* ids = IceComposeNetworkIdList(listenerCount, listeners);
    printf("listening %s\n", ids);
    fflush(stdout);
    free(ids);

    for (;;) {
        struct pollfd fds[1 + kMaxListeners + kMaxClients];
        int owner[1 + kMaxListeners + kMaxClients];
        int n = 0;
        fds[n] = (struct pollfd){.fd = STDIN_FILENO, .events = POLLIN};
        owner[n++] = -1;
        for (int i = 0; i < listenerCount; ++i) {
            fds[n] = (struct pollfd){.fd = IceGetListenConnectionNumber(listeners[i]), .events = POLLIN};
            owner[n++] = -2 - i;
        }
        for (int i = 0; i < clientCount; ++i)
            if (clients[i].ice) {
                fds[n] = (struct pollfd){.fd = IceConnectionNumber(clients[i].ice), .events = POLLIN};
                owner[n++] = i;
            }
        if (poll(fds, (nfds_t)n, -1) < 0)
            continue;
        for (int k = 0; k < n; ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (owner[k] == -1) {
                char line[64];
                if (!fgets(line, sizeof line, stdin))
                    return 0; // the test has gone
                if (strncmp(line, "log-off", 7) == 0)
                    LogOff();
            } else if (owner[k] <= -2) {
                if (clientCount == kMaxClients)
                    continue;
                IceAcceptStatus status;
                IceConn ice = IceAcceptConnection(listeners[-2 - owner[k]], &status);
                if (!ice)
                    continue;
                struct Client* client = &clients[clientCount];
                memset(client, 0, sizeof *client);
                client->ice = ice;
                client->number = clientCount++;
                pendingClient = client;
                // The connection's set-up runs to its end here; the protocol's own, with NewClient,
                // follows through the messages.
                while (IceConnectionStatus(ice) == IceConnectPending)
                    if (IceProcessMessages(ice, NULL, NULL) == IceProcessMessagesIOError)
                        break;
                if (IceConnectionStatus(ice) != IceConnectAccepted) {
                    IceCloseConnection(ice);
                    client->ice = NULL;
                }
            } else {
                struct Client* client = &clients[owner[k]];
                pendingClient = client;
                if (client->ice && IceProcessMessages(client->ice, NULL, NULL) == IceProcessMessagesIOError) {
                    Event("closed", client->number, NULL);
                    Forget(client);
                }
            }
        }
    }
}
